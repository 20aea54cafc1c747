// The real face driven from the keyboard: the buttons' order under Tab,
// the keys that press them, the menu keys and Escape, and the focus ring.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <string>
#include <vector>

#include "face/face_cases.h"
#include "platform/face_design.h"
#include "platform/qt/window/gadget_widget.h"

namespace mw::test {
namespace {

class FaceKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w.setEvents(&events);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  }
  void TearDown() override { w.setEvents(nullptr); }

  std::string focused() const {
    const QWidget* f = QApplication::focusWidget();
    return f ? f->objectName().toStdString() : "";
  }
  // A key as the window system delivers it: to the focused widget.
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
    QKeyEvent down(QEvent::KeyPress, key, modifiers, QString(), repeat);
    QApplication::sendEvent(target, &down);
  }

  RecordingEvents events;
  GadgetWidget w;
};

TEST_F(FaceKeyboardTest, TabAndShiftTabMoveThroughTheButtonsInReadingOrder) {
  // The window that gets the focus holds it itself: no button shows a ring.
  EXPECT_EQ(focused(), "frmVovEredi");
  std::vector<std::string> forward;
  for (int i = 0; i < 9; ++i) {
    press(Qt::Key_Tab);
    forward.push_back(focused());
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"imgUSD", "imgEUR", "imgGBP", "imgJPY", "imgCharts",
                                               "imgNews", "imgMinimize", "imgClose", "imgUSD"}));
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focused(), "imgClose");
  // From no button, Shift+Tab starts at the last.
  w.setFocus();
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focused(), "imgClose");
  // A button that cannot be clicked is passed over.
  w.setEnabled(Control::imgGBP, false);
  w.control(Control::imgEUR)->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Tab);
  EXPECT_EQ(focused(), "imgJPY");
  EXPECT_TRUE(events.lines.empty());
}

TEST_F(FaceKeyboardTest, SpaceAndEnterPressTheFocusedButtonOnceAsAClickDoes) {
  const struct {
    Control button;
    int key;
    bool repeat;
    const char* expected;  // "" for nothing
  } rows[] = {
      {Control::imgEUR, Qt::Key_Space, false, "click imgEUR"},
      {Control::imgCharts, Qt::Key_Return, false, "click imgCharts"},
      {Control::imgClose, Qt::Key_Enter, false, "click imgClose"},
      {Control::imgNews, Qt::Key_Space, true, ""},  // a held key presses once
      {Control::imgJPY, Qt::Key_A, false, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(controlName(row.button)) + " key " + std::to_string(row.key));
    events.lines.clear();
    w.control(row.button)->setFocus(Qt::TabFocusReason);
    press(row.key, Qt::NoModifier, row.repeat);
    const std::vector<std::string> expected =
        *row.expected ? std::vector<std::string>{row.expected} : std::vector<std::string>{};
    EXPECT_EQ(events.lines, expected);
  }
}

TEST_F(FaceKeyboardTest, TheMenuKeysAreARightClickOnTheFaceAndEscapeOnlyLetsGo) {
  w.control(Control::imgMinimize)->setFocus(Qt::TabFocusReason);
  press(Qt::Key_F10, Qt::ShiftModifier);
  press(Qt::Key_Menu);
  // Below the focused button's left edge (112, 19 on the face), in twips
  // relative to the background picture at (3, 3).
  EXPECT_EQ(events.lines,
            (std::vector<std::string>{"down imgBG 2 1 1635 240", "up imgBG 2 1 1635 240",
                                      "down imgBG 2 0 1635 240", "up imgBG 2 0 1635 240"}));
  // The menu's place is lent to the menu only while the request is handed on.
  EXPECT_FALSE(w.property("keyboardMenuAt").isValid());

  events.lines.clear();
  press(Qt::Key_F10);  // F10 alone is no menu key
  press(Qt::Key_Escape);
  EXPECT_TRUE(events.lines.empty());
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  EXPECT_TRUE(w.isVisible());
}

TEST_F(FaceKeyboardTest, TheFocusedButtonHasARingInTheRingColour) {
  const Rgb c = design::kFocusRingColour;
  const QColor ring(c.r, c.g, c.b);
  const QRect eur =
      w.control(Control::imgEUR)
          ->geometry()
          .translated(w.control(Control::imgEUR)->parentWidget()->mapTo(&w, QPoint(0, 0)));
  const auto edgeColours = [&] {
    const QImage face = w.grab().toImage();
    const qreal ratio = face.devicePixelRatio();
    std::vector<QColor> colours;
    for (const QPoint p :
         {eur.topLeft() + QPoint(eur.width() / 2, 0), eur.bottomLeft() + QPoint(eur.width() / 2, 0),
          eur.topLeft() + QPoint(0, eur.height() / 2),
          eur.topRight() + QPoint(0, eur.height() / 2)}) {
      colours.push_back(face.pixelColor((QPointF(p) * ratio).toPoint()));
    }
    return colours;
  };
  w.control(Control::imgUSD)->setFocus(Qt::TabFocusReason);
  for (const QColor& colour : edgeColours()) EXPECT_NE(colour, ring) << colour.name().toStdString();
  w.control(Control::imgEUR)->setFocus(Qt::TabFocusReason);
  for (const QColor& colour : edgeColours()) EXPECT_EQ(colour, ring) << colour.name().toStdString();
}

}  // namespace
}  // namespace mw::test
