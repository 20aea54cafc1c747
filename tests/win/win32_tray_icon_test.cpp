// The Win32 tray icon: what its window passes on, and the icon as the
// system's notification area holds it. Under Wine without a desktop there
// may be no notification area; the cases that need one say so and check
// the refusal instead.
#include "platform/win32/desktop/win32_tray_icon.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <shellapi.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/support/art.h"
#include "platform/win32/support/text.h"

namespace mw::win32 {
namespace {

// Whether the system holds an icon of this window and number: only an icon
// it holds can be changed.
bool systemHolds(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = Win32TrayIcon::kIconId;
  data.uFlags = NIF_TIP;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void sendMouse(const Win32TrayIcon& tray, UINT code, UINT id = Win32TrayIcon::kIconId) {
  SendMessageW(tray.window(), Win32TrayIcon::kCallbackMessage, id, code);
}

class Win32TrayIconTest : public ::testing::Test {
 protected:
  void SetUp() override { (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  Art art;
  std::vector<int> codes;
};

TEST_F(Win32TrayIconTest, PassesOnTheReleasesAndTheDoubleClickAlone) {
  Win32TrayIcon tray(art, [this](int code) { codes.push_back(code); });
  const struct {
    int message;
    bool passed;
  } cases[] = {
      {WM_MOUSEMOVE, false},     {WM_LBUTTONDOWN, false}, {WM_LBUTTONUP, true},
      {WM_LBUTTONDBLCLK, true},  {WM_RBUTTONDOWN, false}, {WM_RBUTTONUP, true},
      {WM_RBUTTONDBLCLK, false}, {WM_MBUTTONDOWN, false}, {WM_MBUTTONUP, true},
      {WM_CONTEXTMENU, false},   {NIN_SELECT, false},
  };
  for (const auto& c : cases) {
    codes.clear();
    sendMouse(tray, static_cast<UINT>(c.message));
    EXPECT_EQ(codes, c.passed ? std::vector<int>{c.message} : std::vector<int>{}) << c.message;
  }
  // A double-click as the system reports it.
  codes.clear();
  for (const UINT m : {0x201U, 0x202U, 0x203U, 0x202U}) sendMouse(tray, m);  // down, up, double, up
  EXPECT_EQ(codes, (std::vector<int>{514, 515, 514}));
  // Another icon's message is none of this one's.
  codes.clear();
  sendMouse(tray, WM_LBUTTONUP, Win32TrayIcon::kIconId + 1);
  EXPECT_TRUE(codes.empty());
}

TEST_F(Win32TrayIconTest, AFailingHandlerFailsAloneAndTheNextMessageStillComes) {
  Win32TrayIcon tray(art, [this](int code) {
    codes.push_back(code);
    throw std::runtime_error("handler failed");
  });
  sendMouse(tray, WM_LBUTTONUP);
  sendMouse(tray, WM_RBUTTONUP);
  EXPECT_EQ(codes, (std::vector<int>{514, 517}));
}

TEST_F(Win32TrayIconTest, TheHandlerMayEndTheIcon) {
  std::unique_ptr<Win32TrayIcon> tray;
  tray = std::make_unique<Win32TrayIcon>(art, [&](int code) {
    codes.push_back(code);
    tray.reset();
  });
  const HWND window = tray->window();
  sendMouse(*tray, WM_RBUTTONUP);
  EXPECT_EQ(tray, nullptr);
  EXPECT_EQ(codes, std::vector<int>{517});
  EXPECT_FALSE(IsWindow(window)) << "its window went with it";
}

TEST_F(Win32TrayIconTest, AddsChangesAndRemovesTheIcon) {
  Win32TrayIcon tray(art, [this](int code) { codes.push_back(code); });
  EXPECT_FALSE(tray.remove()) << "nothing to remove yet";
  const bool added = tray.add("Zelora Market Watch");
  EXPECT_EQ(tray.shown(), added);
  EXPECT_EQ(systemHolds(tray.window()), added);
  if (!added) {
    // No notification area here: the refusal is all there is to see.
    EXPECT_FALSE(tray.remove());
    GTEST_SKIP() << "the system has no notification area";
  }
  EXPECT_TRUE(tray.add(std::string(300, 'x'))) << "a second add changes the tooltip";
  EXPECT_TRUE(systemHolds(tray.window()));

  // Explorer starts again without the icon: it comes back.
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = tray.window();
  data.uID = Win32TrayIcon::kIconId;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  SendMessageW(tray.window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(systemHolds(tray.window()));
  // And the same message while the icon is there leaves it there.
  SendMessageW(tray.window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(tray.shown());

  EXPECT_TRUE(tray.remove());
  EXPECT_FALSE(systemHolds(tray.window()));
  EXPECT_FALSE(tray.remove());
  // Removed, a restart of Explorer does not bring it back.
  SendMessageW(tray.window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_FALSE(systemHolds(tray.window()));
}

TEST_F(Win32TrayIconTest, TheIconGoesWithItsObject) {
  HWND window = nullptr;
  {
    Win32TrayIcon tray(art, [](int) {});
    if (!tray.add("Zelora Market Watch")) GTEST_SKIP() << "the system has no notification area";
    window = tray.window();
  }
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(systemHolds(window));
}

// The system's tooltip field holds 127 units and its end: a longer tooltip
// is cut between characters and ends with the ellipsis.
TEST(BoundedUtf16Test, CutsBetweenCharactersAndMarksTheCut) {
  const std::wstring pair = L"\U0001F4C8";  // two units
  const struct {
    std::wstring text;
    std::size_t units;
    std::wstring expected;
  } cases[] = {
      {L"", 127, L""},
      {std::wstring(127, L'a'), 127, std::wstring(127, L'a')},
      {std::wstring(128, L'a'), 127, std::wstring(126, L'a') + L"\u2026"},
      {std::wstring(125, L'a') + pair + L"b", 127, std::wstring(125, L'a') + L"\u2026"},
      {std::wstring(124, L'a') + pair + L"bc", 127, std::wstring(124, L'a') + pair + L"\u2026"},
      {L"abc", 0, L""},
      {L"abc", 1, L"\u2026"},
  };
  for (const auto& c : cases) {
    const std::wstring bounded = boundedUtf16(c.text, c.units);
    EXPECT_TRUE(bounded == c.expected) << c.text.size() << " units to " << c.units;
    EXPECT_LE(bounded.size(), c.units);
  }
  EXPECT_EQ(Win32TrayIcon::kTooltipUnits, 127U);
}

}  // namespace
}  // namespace mw::win32
