// The message box binding: a modal QMessageBox answered as the user would.
#include "platform/qt/services/qt_message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>
#include <string>

namespace mw::test {
namespace {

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
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      inspected = true;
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

}  // namespace
}  // namespace mw::test
