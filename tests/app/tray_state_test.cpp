/*
 * Runs TrayState against a fake window, tray and menu and checks the calls they record, together
 * with the lines that reach the log. Tests call the steps directly or send a tray message through
 * Form_MouseMove, whose X argument carries the message code times 15. The window and menu records
 * are kept in call order and grow until cleared, so a test that looks at one phase empties them
 * just before it. Failures inside the handlers are expected as log lines under the handler's name,
 * not as exceptions.
 */
#include "app/tray_state.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app_fixture.h"

namespace mw::test {
namespace {

class TrayStateTest : public ::testing::Test, protected WindowFixture {
 protected:
  // Bases are built before members, so the fixture's objects exist when this binds to them. The
  // tests rely on it seeing the fixture's own cP: one resets cP later and expects the steps to
  // notice.
  TrayState state{window, tray, cP, report};

  void SetUp() override {
    addStateItems();
    // Starts visible so that hiding is a real change of state.
    window.visible = true;
  }
  // Only X varies. Dividing it by 15 and rounding gives the code, so 517 * 15 = 7755 arrives as
  // 517.
  void trayMessage(float xTwips) { state.Form_MouseMove(0, 0, xTwips, 0); }
};

TEST_F(TrayStateTest, AddsTheIconWithItsTooltipAndRemovesItOnce) {
  state.addIcon();
  EXPECT_TRUE(tray.present);
  EXPECT_EQ(tray.tooltip, " Zelora RazireVidiz ");

  // The three closing notifications: only the first finds an icon, and the
  // others are no failure.
  for (int i = 0; i < 3; ++i) state.DeleteNotifiyIcon();
  EXPECT_FALSE(tray.present);
  // The fake counts attempts, including the two that found no icon.
  EXPECT_EQ(tray.removes, 3);
  EXPECT_TRUE(lines().empty());
}

TEST_F(TrayStateTest, AFailingRemovalIsLoggedUnderItsName) {
  struct BrokenTray : FakeTray {
    // Throwing here exercises the trap inside DeleteNotifiyIcon; an exception that got past it
    // would end the test before the log is compared.
    bool remove() override { throw Failure("Shell_NotifyIcon failed"); }
  } broken;
  // The fixture's own state is tied to the working tray, so the broken one needs a second
  // TrayState.
  TrayState s(window, broken, cP, report);
  s.DeleteNotifiyIcon();
  EXPECT_EQ(lines(),
            std::vector<std::string>{reportLine("DeleteNotifiyIcon", "Shell_NotifyIcon failed")});
}

TEST_F(TrayStateTest, HideAndRestoreStepsSwapTheItemsAndMoveTheWindow) {
  state.hideStep();
  EXPECT_FALSE(window.visible);
  EXPECT_TRUE(enabled("restore"));
  EXPECT_FALSE(enabled("minimize"));
  // Item 2 is the restore item and item 1 the minimize item; the last digit is 1 to enable and 0
  // to disable.
  EXPECT_EQ(menu->calls, (std::vector<std::string>{"ItemEnabled 2 1", "ItemEnabled 1 0"}));
  EXPECT_EQ(window.calls, std::vector<std::string>{"hide"});

  menu->calls.clear();
  window.calls.clear();
  state.restoreStep();
  EXPECT_TRUE(window.visible);
  EXPECT_FALSE(enabled("restore"));
  EXPECT_TRUE(enabled("minimize"));
  EXPECT_EQ(menu->calls, (std::vector<std::string>{"ItemEnabled 2 0", "ItemEnabled 1 1"}));
  EXPECT_EQ(window.calls, (std::vector<std::string>{"normal", "foreground", "show"}));
}

TEST_F(TrayStateTest, DecodesTheTrayMessageFromTheMouseMovesX) {
  struct Case {
    float x;  // twips
    const char* effect;
  };
  const Case cases[] = {
      {512 * 15, "nothing"},         // pointer moving over the icon
      {513 * 15, "nothing"},         // left press
      {514 * 15, "restore"},         // left release
      {515 * 15, "show"},            // left double-click
      {516 * 15, "nothing"},         // right press
      {517 * 15, "menu"},            // right release
      {519 * 15, "nothing"},         // middle press
      {514 * 15 + 7.5f, "restore"},  // 514.5 rounds to the even 514
      {515 * 15 + 7.5f, "nothing"},  // 515.5 rounds to the even 516
      {517 * 15 - 7.0f, "menu"},     // 516.53 rounds to 517
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "X = " << c.x);
    // Puts the window and items back to hidden after a case that restored them; clearing the
    // records afterwards leaves just the calls made by the message.
    state.hideStep();
    menu->calls.clear();
    window.calls.clear();
    // A position other than the default shows that the menu opens where the cursor is.
    window.cursor = {900, 700};

    trayMessage(c.x);

    // As a std::string, so that == compares the text and not two pointers.
    const std::string effect = c.effect;
    if (effect == "nothing") {
      EXPECT_TRUE(window.calls.empty());
      EXPECT_TRUE(menu->calls.empty());
    } else if (effect == "restore") {
      EXPECT_EQ(window.calls, (std::vector<std::string>{"normal", "foreground", "show"}));
      EXPECT_FALSE(enabled("restore"));
      EXPECT_TRUE(enabled("minimize"));
    } else if (effect == "show") {
      EXPECT_EQ(window.calls, (std::vector<std::string>{"normal", "foreground", "show"}));
      EXPECT_TRUE(menu->calls.empty()) << "the double-click leaves the items alone";
    } else {
      EXPECT_TRUE(window.calls.empty()) << "the window stays hidden";
      EXPECT_EQ(menu->calls,
                (std::vector<std::string>{"RestoreMenu SysTray", "ShowAtCursor 900,700,0,-1",
                                          "StoreMenu SysTray"}));
    }
  }
  EXPECT_TRUE(lines().empty());
}

TEST_F(TrayStateTest, ADoubleClickRestoresThreeTimesAndEndsAsAfterOneClick) {
  state.hideStep();
  window.calls.clear();
  // The press codes are left out because the table above expects no effect from them. Each of the
  // three remaining messages brings the window to the foreground once.
  for (int code : {514, 515, 514}) trayMessage(static_cast<float>(code * 15));
  EXPECT_TRUE(window.visible);
  EXPECT_FALSE(enabled("restore"));
  EXPECT_TRUE(enabled("minimize"));
  EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "foreground"), 3);
}

TEST_F(TrayStateTest, FailuresAreLoggedUnderTheOperationThatTrappedThem) {
  cP.reset();
  trayMessage(514 * 15);  // restore with no menu object
  state.imgMinimize_Click();
  trayMessage(512 * 15);  // a move over the icon touches nothing, so no failure
  EXPECT_EQ(lines(),
            (std::vector<std::string>{reportLine("Form_MouseMove", TrayState::kNoMenuObject),
                                      reportLine("imgMinimize_Click", TrayState::kNoMenuObject)}));
  EXPECT_TRUE(window.calls.empty()) << "the steps stop at the missing object";
}

TEST_F(TrayStateTest, TheTrayMenuFailsOnAMenuObjectThatFails) {
  menu->failOn = "ShowAtCursor";
  trayMessage(517 * 15);
  // The call that throws is not recorded, so the list ends at the step before it.
  EXPECT_EQ(menu->calls, std::vector<std::string>{"RestoreMenu SysTray"})
      << "nothing is stored after the failed showing";
  EXPECT_EQ(lines(), std::vector<std::string>{
                         reportLine("Form_MouseMove", "Injected failure: ShowAtCursor 0,0,0,-1")});
}

}  // namespace
}  // namespace mw::test
