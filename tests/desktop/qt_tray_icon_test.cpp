/*
 * Checks how a tray icon turns the tray's activation signals into numeric codes, without a real
 * panel or pointer. The helper emits the signals itself and then runs the event loop, because the
 * codes are queued and not delivered during the signal. A double-click gives two or three codes,
 * depending on whether a Trigger came shortly before it.
 */
#include "platform/qt/desktop/qt_tray_icon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/qt/desktop/icons16.h"

namespace mw {
namespace {

class QtTrayIconTest : public ::testing::Test {
 protected:
  std::vector<int> messages;
  QtTrayIcon icon{icon16("zelora"), [this](int code) { messages.push_back(code); }};

  // Raises an activation as the desktop's tray would, then lets the queued
  // messages through.
  std::vector<int> activate(std::initializer_list<QSystemTrayIcon::ActivationReason> reasons) {
    messages.clear();
    // Emitted back to back, so a Trigger still counts as recent when a DoubleClick follows it.
    for (auto reason : reasons) emit icon.systemTrayIcon().activated(reason);
    EXPECT_TRUE(messages.empty()) << "delivered inside the tray's own handling";
    QApplication::processEvents();
    return messages;
  }
};

TEST_F(QtTrayIconTest, ShowsTheIconWithItsTooltipAndRemovesItOnce) {
  // The result tells whether the desktop has a tray; the icon has to count as visible either way.
  EXPECT_EQ(icon.add(" Zelora RazireVidiz "), QSystemTrayIcon::isSystemTrayAvailable());
  EXPECT_TRUE(icon.systemTrayIcon().isVisible());
  EXPECT_EQ(icon.systemTrayIcon().toolTip(), QStringLiteral(" Zelora RazireVidiz "));
  EXPECT_FALSE(icon.systemTrayIcon().icon().isNull());
  EXPECT_EQ(icon.systemTrayIcon().contextMenu(), nullptr) << "the gadget shows its own menu";

  EXPECT_TRUE(icon.remove());
  EXPECT_FALSE(icon.systemTrayIcon().isVisible());
  EXPECT_FALSE(icon.remove()) << "a second removal finds no icon";
}

TEST_F(QtTrayIconTest, AMissingPictureStillGivesAnIcon) {
  QtTrayIcon bare(QIcon(), [](int) {});
  EXPECT_FALSE(bare.systemTrayIcon().icon().isNull());
}

// The last case comes right after a Trigger and DoubleClick pair, so that pair must have used up
// its Trigger: otherwise the lone DoubleClick would give only 515 and 514.
TEST_F(QtTrayIconTest, ActivationsBecomeTheMouseMessagesOfTheTray) {
  EXPECT_EQ(activate({QSystemTrayIcon::Trigger}), std::vector<int>{514});
  EXPECT_EQ(activate({QSystemTrayIcon::Context}), std::vector<int>{517});
  EXPECT_EQ(activate({QSystemTrayIcon::MiddleClick}), std::vector<int>{520});
  EXPECT_EQ(activate({QSystemTrayIcon::Unknown}), std::vector<int>{});
  // A double-click as the X11 tray reports it: a Trigger for the first
  // press, DoubleClick for the second.
  EXPECT_EQ(activate({QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick}),
            (std::vector<int>{514, 515, 514}));
  // A tray that reports only the double-click still gives the whole sequence.
  EXPECT_EQ(activate({QSystemTrayIcon::DoubleClick}), (std::vector<int>{514, 515, 514}));
}

TEST(QtTrayIconMessages, ATriggerLongBeforeTheDoubleClickIsNotItsFirstClick) {
  // The flag says whether a recent Trigger has already given the first 514; if so, it is left out.
  EXPECT_EQ(QtTrayIcon::messagesFor(QSystemTrayIcon::DoubleClick, false),
            (std::vector<int>{514, 515, 514}));
  EXPECT_EQ(QtTrayIcon::messagesFor(QSystemTrayIcon::DoubleClick, true),
            (std::vector<int>{515, 514}));
}

TEST_F(QtTrayIconTest, NoMessageOutlivesTheIcon) {
  auto doomed =
      std::make_unique<QtTrayIcon>(QIcon(), [this](int code) { messages.push_back(code); });
  emit doomed->systemTrayIcon().activated(QSystemTrayIcon::Trigger);
  // Destroyed with its code still queued. The callback writes to the fixture's list, which lives
  // on, so a late delivery would be seen.
  doomed.reset();
  QApplication::processEvents();
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace mw
