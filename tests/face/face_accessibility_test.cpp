// What assistive tools learn from the real face: names, roles, values,
// states and the press action, read through Qt's accessibility interfaces.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTextInterface>
#include <QString>
#include <string>
#include <vector>

#include "face_test_support.h"
#include "platform/qt/window/gadget_widget.h"

namespace mw::test {
namespace {

// Returns null when Qt offers no interface for the object. An ASSERT cannot stand in a function
// that returns a value, so EXPECT records the failure under the object's name and the null still
// goes out. A caller that wants to stop cleanly has to check the result itself, as the role table
// below does.
QAccessibleInterface* accessibleOf(QObject* object) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(object);
  EXPECT_NE(a, nullptr) << object->objectName().toStdString();
  return a;
}

// Queries the widget anew on each call, so a call before a change and one after it can be
// compared.
std::string textOf(GadgetWidget& w, Control c, QAccessible::Text t) {
  return accessibleOf(w.control(c))->text(t).toStdString();
}

class FaceAccessibilityTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so captions, pictures and disabled buttons set
  // in one test do not reach the next. No test here calls show(): the interfaces are read from a
  // window that was not asked to appear.
  GadgetWidget w;
};

TEST_F(FaceAccessibilityTest, EveryControlThatShowsDataOrClicksHasItsName) {
  const struct {
    Control control;
    const char* name;
    QAccessible::Role role;
  } rows[] = {
      {Control::imgUSD, "USD/INR", QAccessible::Button},
      {Control::imgEUR, "EUR/INR", QAccessible::Button},
      {Control::imgGBP, "GBP/INR", QAccessible::Button},
      {Control::imgJPY, "JPY/INR", QAccessible::Button},
      {Control::imgCharts, "Charts", QAccessible::Button},
      {Control::imgNews, "News", QAccessible::Button},
      {Control::imgMinimize, "Minimize", QAccessible::Button},
      {Control::imgClose, "Close", QAccessible::Button},
      {Control::lblContract, "Contract", QAccessible::StaticText},
      {Control::lblLTP, "Last traded price", QAccessible::StaticText},
      {Control::lblPriceChange, "Change", QAccessible::StaticText},
      {Control::lblDate, "Quote time", QAccessible::StaticText},
      {Control::lblHeading, "Footer heading", QAccessible::StaticText},
      {Control::lblValue, "Footer value", QAccessible::StaticText},
      {Control::lblFooterDate, "Footer date", QAccessible::StaticText},
      {Control::lblConnectionStatus, "Connection status", QAccessible::StaticText},
      {Control::imgLTPChange, "Price direction", QAccessible::Graphic},
      {Control::imgLogo, "Zelora", QAccessible::Graphic},
      // Pictures that only decorate say nothing.
      {Control::imgBG, "", QAccessible::Graphic},
      {Control::imgConnectionBand, "", QAccessible::Graphic},
  };
  // Ties the table to the control list: adding a control stops the build until it has a row here.
  // Only the number of rows is compared, so each control must be listed once.
  static_assert(std::size(rows) == kControlCount);
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(controlName(row.control)));
    QAccessibleInterface* a = accessibleOf(w.control(row.control));
    // Ends the test before the null would be dereferenced two lines down; the EXPECT inside
    // accessibleOf does not stop it.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), row.name);
    EXPECT_EQ(a->role(), row.role);
  }
  EXPECT_EQ(accessibleOf(&w)->text(QAccessible::Name).toStdString(), "Zelora Market Watch");
  // Where the name alone leaves the meaning open, the description tells it.
  EXPECT_EQ(textOf(w, Control::imgCharts, QAccessible::Description), "Opens the chart page");
  EXPECT_EQ(textOf(w, Control::lblDate, QAccessible::Description), "The time of the quotes");
}

TEST_F(FaceAccessibilityTest, ADataLabelGivesItsCaptionAsItsValueUnderAFixedName) {
  const struct {
    Control control;
    const char* caption;
  } rows[] = {
      {Control::lblContract, "USDINR 29DEC2026"},
      {Control::lblLTP, "84.1250"},
      {Control::lblPriceChange, "-0.1325"},
      {Control::lblDate, "14:32:05"},
      {Control::lblHeading, "Total Volume (In Lots)"},
      {Control::lblValue, "83.1234 (USDINR)"},
      {Control::lblFooterDate, "16-12-2026 12:00"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(controlName(row.control)));
    // Read before the caption changes, so the last check proves that a new caption moves the value
    // and leaves the name alone.
    const std::string name = textOf(w, row.control, QAccessible::Name);
    w.setCaption(row.control, row.caption);
    EXPECT_EQ(textOf(w, row.control, QAccessible::Value), row.caption);
    EXPECT_EQ(textOf(w, row.control, QAccessible::Name), name);
  }
}

TEST_F(FaceAccessibilityTest, TheSelectedCurrencyIsCheckedAndTheArrowSaysItsDirection) {
  // The checked state is expected to follow the picture key: "usd" reads as not selected,
  // "euro_on" as selected. No separate call selects a currency.
  w.setPicture(Control::imgUSD, "usd");
  w.setPicture(Control::imgEUR, "euro_on");
  EXPECT_FALSE(accessibleOf(w.control(Control::imgUSD))->state().checked);
  EXPECT_TRUE(accessibleOf(w.control(Control::imgEUR))->state().checked);
  EXPECT_TRUE(accessibleOf(w.control(Control::imgEUR))->state().checkable);
  EXPECT_FALSE(accessibleOf(w.control(Control::imgCharts))->state().checkable);

  // One element has to spell out std::pair, because the list's element type is deduced from it;
  // the plain braces after it then convert to that type.
  for (const auto& [key, value] : {std::pair{"up", "Up"}, {"down", "Down"}, {"equal", "Equal"}}) {
    w.setPicture(Control::imgLTPChange, key);
    EXPECT_EQ(textOf(w, Control::imgLTPChange, QAccessible::Value), value) << key;
  }
  w.setEnabled(Control::imgGBP, false);
  EXPECT_TRUE(accessibleOf(w.control(Control::imgGBP))->state().disabled);
}

TEST_F(FaceAccessibilityTest, PressingAButtonClicksItOnlyWhileItIsEnabled) {
  RecordingEvents events;
  w.setEvents(&events);
  // An ASSERT that fails in this lambda leaves the lambda only, and the test goes on to its next
  // statement.
  const auto press = [&](Control c) {
    QAccessibleActionInterface* actions = accessibleOf(w.control(c))->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
  };
  press(Control::imgNews);
  press(Control::imgJPY);
  // Three presses are sent but two lines are expected: the JPY button answers while enabled, and
  // the same press after this call must add nothing.
  w.setEnabled(Control::imgJPY, false);
  press(Control::imgJPY);
  EXPECT_EQ(events.lines, (std::vector<std::string>{"click imgNews", "click imgJPY"}));

  // Routed pictures are no buttons.
  QAccessibleActionInterface* actions = accessibleOf(w.control(Control::imgBG))->actionInterface();
  // Either form passes: no action interface at all, or one that does not list the press action.
  EXPECT_TRUE(!actions ||
              !actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  // The recorder is a local and is destroyed before the fixture's widget, so the widget must let
  // go of it first.
  w.setEvents(nullptr);
}

// What a screen reader reads as a label's text: the text interface, which
// the desktop's accessibility bus hands on, carries the caption shown.
TEST_F(FaceAccessibilityTest, ALabelsTextInterfaceCarriesTheCaptionShown) {
  const struct {
    Control control;
    const char* caption;
  } rows[] = {
      {Control::lblContract, "USDINR 27JAN2027"},
      {Control::lblLTP, "84.1250"},
      {Control::lblPriceChange, "-0.1325"},
      {Control::lblValue, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(controlName(row.control)));
    w.setCaption(row.control, row.caption);
    QAccessibleTextInterface* text = accessibleOf(w.control(row.control))->textInterface();
    ASSERT_NE(text, nullptr);
    const QString caption = QString::fromUtf8(row.caption);
    // Both sides count QString's UTF-16 units, not bytes of the UTF-8 source. The empty caption
    // must give 0 and still have a text interface.
    EXPECT_EQ(text->characterCount(), caption.size());
    EXPECT_EQ(text->text(0, text->characterCount()), caption);
    // Out-of-range offsets are clamped, as a reader may ask for "to the end".
    EXPECT_EQ(text->text(2, -1), caption.mid(2));
    // For "84.1250" the start -5 becomes 0 and the end 1000 becomes 7, which gives the whole
    // caption; the line above, from offset 2 to the end, gives ".1250". With the empty caption
    // both calls give an empty string.
    EXPECT_EQ(text->text(-5, 1000), caption);
    EXPECT_EQ(text->selectionCount(), 0);
  }
  // Pictures have no text.
  EXPECT_EQ(accessibleOf(w.control(Control::imgUSD))->textInterface(), nullptr);
}

}  // namespace
}  // namespace mw::test
