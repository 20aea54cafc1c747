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

// A server's text is cut before the box lays it out, and the box keeps
// within the screen with its buttons in view, however the text wraps.
TEST(QtMessageBoxTest, ALongTextIsCutAndTheBoxFitsTheScreen) {
  const std::string cut = "\xE2\x80\xA6";
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += "line " + std::to_string(i) + "\n";
  std::string words;
  for (int i = 0; i < 1000; ++i) words += "word ";
  struct Case {
    const char* name;
    std::string text;
    std::size_t chars, lines;  // at most, as shown
  };
  const Case cases[] = {
      {"one line of 8 MB", std::string(8'000'000, 'x'), 4000, 1},
      {"a hundred lines", lines, 4000, 40},
      {"words that wrap", words + words, 4000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool inspected = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      inspected = true;
      const std::string shown = str(box->text());
      EXPECT_TRUE(shown.ends_with(cut)) << shown.substr(shown.size() - 20);
      EXPECT_LE(static_cast<std::size_t>(box->text().toUcs4().size()), c.chars);
      EXPECT_LE(static_cast<std::size_t>(box->text().count(QLatin1Char('\n'))) + 1, c.lines);
      const QRect area = box->screen()->availableGeometry();
      EXPECT_TRUE(area.contains(box->frameGeometry()))
          << area.x() << "," << area.y() << " " << area.width() << "x" << area.height() << " vs "
          << box->frameGeometry().x() << "," << box->frameGeometry().y() << " "
          << box->frameGeometry().width() << "x" << box->frameGeometry().height();
      QPushButton* ok = qobject_cast<QPushButton*>(box->button(QMessageBox::Ok));
      ASSERT_NE(ok, nullptr);
      EXPECT_TRUE(area.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
      ok->click();
    });
    QtMessageBox messageBox;
    EXPECT_EQ(messageBox.show(c.text, "Title", MessageButtons::Ok, MessageIcon::Information),
              MessageResult::Ok);
    EXPECT_TRUE(inspected);
  }
}

}  // namespace
}  // namespace mw::test
