// The message box binding: a modal QMessageBox answered as the user would.
#include "platform/qt/services/qt_message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>
#include <string>

#include "platform/message_text_cases.h"

namespace mw::test {
namespace {

// Drives a modal message box from inside its own event loop: each row queues a zero-delay
// callback, then calls show(), which blocks until the callback, run by that loop, has found the
// box, checked it and answered it. The value show() returns is then compared with the row's
// expected result. The first test covers button sets, icons and window properties; the second runs
// a shared table of texts and checks geometry and keyboard focus. In both, a flag shared with the
// callback proves that the checks took place.
std::string str(const QString& s) { return s.toStdString(); }

TEST(QtMessageBoxTest, ShowsPlainTextOnTopModallyAndAnswersWithTheButtonPressed) {
  struct Case {
    MessageButtons buttons;
    MessageIcon icon;
    std::optional<QMessageBox::StandardButton> press;  // none: Enter
    MessageResult result;
  };
  const Case cases[] = {
      {MessageButtons::Ok, MessageIcon::Information, QMessageBox::Ok, MessageResult::Ok},
      {MessageButtons::Ok, MessageIcon::None, std::nullopt, MessageResult::Ok},
      {MessageButtons::YesNo, MessageIcon::Information, QMessageBox::No, MessageResult::No},
      {MessageButtons::YesNo, MessageIcon::None, std::nullopt, MessageResult::Yes},
  };
  for (const Case& c : cases) {
    bool inspected = false;
    // Queued before show(), because nothing after that call runs until the box is closed.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // A failed ASSERT leaves only this lambda, not the test, so the flag is set after it and
      // checked once show() has returned.
      ASSERT_NE(box, nullptr);
      inspected = true;
      // With automatic detection the bold tags in the text could be taken as markup and vanish
      // from view; plain text shows them literally.
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(str(box->text()), "A <b>new</b> version\nis out.");
      EXPECT_EQ(str(box->windowTitle()), "Zelora <Market> Watch");
      EXPECT_EQ(box->icon(), c.icon == MessageIcon::Information ? QMessageBox::Information
                                                                : QMessageBox::NoIcon);
      EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
      EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
      if (c.buttons == MessageButtons::YesNo) {
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
      } else {
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
      }
      if (c.press) {
        box->button(*c.press)->click();
      } else {
        // Sent to the box itself rather than to a button, so the answer depends on the default
        // button: Yes in the YesNo row.
        QTest::keyClick(box, Qt::Key_Return);
      }
    });
    QtMessageBox messageBox;
    EXPECT_EQ(messageBox.show("A <b>new</b> version\nis out.", "Zelora <Market> Watch", c.buttons,
                              c.icon),
              c.result);
    EXPECT_TRUE(inspected);
  }
}

// The table of message texts that every binding shows: each box keeps within
// the work area with its buttons in view, shows the text as prepared (or cut
// shorter still to fit), and its default button answers Enter typed at
// whatever has the keyboard's focus.
TEST(QtMessageBoxTest, EveryTextOfTheTableFitsTheWorkAreaAndEnterAnswers) {
  for (const MessageTextCase& c : messageTextCases()) {
    SCOPED_TRACE(c.name);
    bool inspected = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      inspected = true;
      const std::string shown = str(box->text());
      EXPECT_TRUE(shownAsPrepared(c, shown)) << shown.substr(0, 200);
      const QRect area = box->screen()->availableGeometry();
      const QRect frame = box->frameGeometry();
      EXPECT_TRUE(area.contains(frame))
          << area.x() << "," << area.y() << " " << area.width() << "x" << area.height() << " vs "
          << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
      for (QAbstractButton* button : box->buttons()) {
        // A button's own position is relative to its parent, so its corner is mapped to screen
        // coordinates before the comparison with the work area.
        EXPECT_TRUE(area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())))
            << str(button->text());
      }
      // The box takes the keyboard as it comes up.
      (void)QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000);
      QWidget* focus = QApplication::focusWidget();
      if (!focus || focus->window() != box) {
        ADD_FAILURE() << "the box does not have the keyboard";
        // Closes the box so that show() returns; a recorded failure alone would leave the modal
        // loop waiting and the test hanging.
        box->reject();
        return;
      }
      QTest::keyClick(focus, Qt::Key_Return);
    });
    QtMessageBox messageBox;
    EXPECT_EQ(messageBox.show(c.text, "Corvane Stock Exchange Limited", MessageButtons::YesNo,
                              MessageIcon::Information),
              MessageResult::Yes);
    EXPECT_TRUE(inspected);
  }
}

}  // namespace
}  // namespace mw::test
