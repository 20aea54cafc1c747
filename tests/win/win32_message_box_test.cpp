// The Win32 message box, shown for real: the test's own thread runs the
// box's modal loop, reads the box from a timer that loop dispatches and
// presses its buttons as the user would.
#include "platform/win32/services/win32_message_box.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/shown_text.h"
#include "platform/win32/services/utf16.h"

namespace mw::win32 {
namespace {

// What the box showed, read while it was open.
struct SeenBox {
  bool found = false;
  std::wstring title;
  std::wstring text;
  std::vector<std::wstring> buttons;
  std::wstring defaultButton;  // the one that has the focus
  bool hasIcon = false;
  HWND owner = nullptr;
  bool ownerEnabled = true;
  RECT frame{};
  RECT workArea{};
};

HWND openBox() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM out) -> BOOL {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (std::wstring(name) != L"#32770") return TRUE;
        *reinterpret_cast<HWND*>(out) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::wstring textOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

SeenBox read(HWND box) {
  SeenBox seen;
  seen.found = box != nullptr;
  if (!box) return seen;
  seen.title = textOf(box);
  // The message's own control has this number in every message box.
  seen.text = textOf(GetDlgItem(box, 0xFFFF));
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    const auto style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
    if (std::wstring(name) == L"Button") {
      seen.buttons.push_back(textOf(child));
      if (GetFocus() == child) seen.defaultButton = textOf(child);
    } else if ((style & SS_TYPEMASK) == SS_ICON && SendMessageW(child, STM_GETICON, 0, 0) != 0) {
      seen.hasIcon = true;
    }
  }
  GetWindowRect(box, &seen.frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &monitor);
  seen.workArea = monitor.rcWork;
  seen.owner = GetWindow(box, GW_OWNER);
  seen.ownerEnabled = seen.owner ? IsWindowEnabled(seen.owner) != FALSE : true;
  return seen;
}

// Shows the box; once it is open, reads it and sends it `command` (a
// button's, as a click gives).
std::function<void()>* pendingAction = nullptr;
void CALLBACK runPendingAction(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (pendingAction) (*pendingAction)();
}

MessageResult showAndAnswer(Win32MessageBox& box, const std::string& text, const std::string& title,
                            MessageButtons buttons, MessageIcon icon, WPARAM command,
                            SeenBox& seen) {
  std::function<void()> answer = [&] {
    const HWND open = openBox();
    seen = read(open);
    if (open) PostMessageW(open, WM_COMMAND, command, 0);
  };
  pendingAction = &answer;
  SetTimer(nullptr, 0, 200, &runPendingAction);
  const MessageResult result = box.show(text, title, buttons, icon);
  pendingAction = nullptr;
  return result;
}

TEST(Win32MessageBoxTest, ShowsTheButtonsAndIconAskedForAndGivesTheAnswer) {
  Win32MessageBox box;
  const struct {
    const char* name;
    MessageButtons buttons;
    MessageIcon icon;
    WPARAM pressed;
    MessageResult result;
    std::vector<std::wstring> shownButtons;
    bool withIcon;
  } cases[] = {
      {"ok", MessageButtons::Ok, MessageIcon::None, IDOK, MessageResult::Ok, {L"OK"}, false},
      {"ok with icon",
       MessageButtons::Ok,
       MessageIcon::Information,
       IDOK,
       MessageResult::Ok,
       {L"OK"},
       true},
      {"yes",
       MessageButtons::YesNo,
       MessageIcon::Information,
       IDYES,
       MessageResult::Yes,
       {L"&Yes", L"&No"},
       true},
      {"no",
       MessageButtons::YesNo,
       MessageIcon::None,
       IDNO,
       MessageResult::No,
       {L"&Yes", L"&No"},
       false},
  };
  for (const auto& c : cases) {
    SeenBox seen;
    EXPECT_EQ(showAndAnswer(box, "Text", "Title", c.buttons, c.icon, c.pressed, seen), c.result)
        << c.name;
    ASSERT_TRUE(seen.found) << c.name;
    EXPECT_EQ(seen.buttons, c.shownButtons) << c.name;
    EXPECT_EQ(seen.defaultButton, c.shownButtons.front()) << c.name << ": Yes is the default";
    EXPECT_EQ(seen.hasIcon, c.withIcon) << c.name;
  }
}

TEST(Win32MessageBoxTest, ShowsTitleAndTextExactlyAsPlainText) {
  Win32MessageBox box;
  SeenBox seen;
  const std::string title = "Zelora \xE2\x80\x94 Caf\xC3\xA9 & <b>Co</b>";
  const std::string text = "Price & change: <i>1.0825</i>\nSecond line\t\xE2\x82\xAC";
  showAndAnswer(box, text, title, MessageButtons::Ok, MessageIcon::None, IDOK, seen);
  ASSERT_TRUE(seen.found);
  EXPECT_TRUE(seen.title == toUtf16(title)) << toUtf8(seen.title);
  EXPECT_TRUE(seen.text == toUtf16(text)) << toUtf8(seen.text);
}

TEST(Win32MessageBoxTest, CutsTheTextToItsBounds) {
  Win32MessageBox box;
  std::string lines;
  for (int i = 1; i <= 100; ++i) lines += "line " + std::to_string(i) + "\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"lines", lines},
      {"characters", std::string(5000, 'x')},
  };
  for (const auto& c : cases) {
    SeenBox seen;
    showAndAnswer(box, c.text, "Title", MessageButtons::Ok, MessageIcon::None, IDOK, seen);
    ASSERT_TRUE(seen.found) << c.name;
    const std::string shown = toUtf8(seen.text);
    // As cut by the shared bounds, or shorter still where the screen is small.
    ASSERT_GT(shown.size(), kEllipsis.size()) << c.name;
    EXPECT_EQ(shown.substr(shown.size() - kEllipsis.size()), kEllipsis) << c.name;
    EXPECT_EQ(c.text.rfind(shown.substr(0, shown.size() - kEllipsis.size()), 0), 0U) << c.name;
    EXPECT_LE(shown.size(), mw::shownText(c.text, kMessageChars, kMessageLines).size()) << c.name;
  }
}

// Forty lines that each wrap: within the shared bounds, yet taller than a
// small screen. The box keeps within the work area, its buttons in view.
TEST(Win32MessageBoxTest, ATextTallerThanTheScreenIsCutUntilTheBoxFits) {
  Win32MessageBox box;
  std::string text;
  for (int i = 0; i < 40; ++i) text += std::string(95, 'W') + " " + std::to_string(i) + "\n";
  SeenBox seen;
  showAndAnswer(box, text, "Title", MessageButtons::YesNo, MessageIcon::Information, IDYES, seen);
  ASSERT_TRUE(seen.found);
  EXPECT_LE(seen.frame.bottom - seen.frame.top, seen.workArea.bottom - seen.workArea.top);
  EXPECT_GE(seen.frame.top, seen.workArea.top);
  EXPECT_LE(seen.frame.bottom, seen.workArea.bottom);
}

TEST(Win32MessageBoxTest, TheGadgetsWindowOwnsTheBoxAndWaitsForIt) {
  const HWND owner = CreateWindowExW(WS_EX_TOOLWINDOW, L"Static", L"Owner", WS_POPUP, 0, 0, 10, 10,
                                     nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  int asked = 0;
  Win32MessageBox box([&] {
    ++asked;
    return owner;
  });
  SeenBox seen;
  showAndAnswer(box, "Text", "Title", MessageButtons::Ok, MessageIcon::None, IDOK, seen);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.owner, owner);
  EXPECT_FALSE(seen.ownerEnabled) << "modal: the owner waits";
  EXPECT_TRUE(IsWindowEnabled(owner)) << "and takes input again once the box has gone";
  EXPECT_EQ(asked, 1);

  // A window that has gone owns nothing.
  DestroyWindow(owner);
  showAndAnswer(box, "Text", "Title", MessageButtons::Ok, MessageIcon::None, IDOK, seen);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.owner, nullptr);
}

}  // namespace
}  // namespace mw::win32
