// The Win32 message box, shown for real: the test's own thread runs the
// box's modal loop, reads the box from a timer that loop dispatches and
// presses its buttons as the user would.
#include "platform/win32/services/win32_message_box.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/message_text_cases.h"
#include "platform/win32/support/text.h"
#include "platform/win32/support/wine.h"

namespace mw::win32 {
namespace {

// What the box showed, read while it was open.
struct SeenBox {
  bool found = false;
  std::wstring title;
  std::wstring text;
  std::vector<std::wstring> buttons;
  std::vector<RECT> buttonFrames;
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
      RECT frame{};
      GetWindowRect(child, &frame);
      seen.buttonFrames.push_back(frame);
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

// Answers the open box with No, as its close button would.
void CALLBACK closeWithNo(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (const HWND open = openBox()) PostMessageW(open, WM_COMMAND, IDNO, 0);
}

MessageResult showAndAnswer(Win32MessageBox& box, const std::string& text, const std::string& title,
                            MessageButtons buttons, MessageIcon icon, WPARAM command, SeenBox& seen,
                            UINT message = WM_COMMAND) {
  std::function<void()> answer = [&] {
    const HWND open = openBox();
    seen = read(open);
    if (open) PostMessageW(open, message, command, 0);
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

// A Yes/No box that goes without a button pressed, because the program is
// being ended, gives no answer: closed as "End task" closes it under Wine
// (Windows' own Yes/No box ignores the close), or its loop ended by the
// program's quit (which stays posted for the program's loop).
TEST(Win32MessageBoxTest, ABoxEndedByTheProgramsEndIsNoAnswer) {
  Win32MessageBox box;
  if (underWine()) {
    SeenBox seen;
    EXPECT_EQ(showAndAnswer(box, "Text", "Title", MessageButtons::YesNo, MessageIcon::None, 0, seen,
                            WM_CLOSE),
              MessageResult::None);
    EXPECT_TRUE(seen.found);
  }

  std::function<void()> quit = [] { PostQuitMessage(3); };
  pendingAction = &quit;
  SetTimer(nullptr, 0, 200, &runPendingAction);
  const MessageResult result = box.show("Text", "Title", MessageButtons::YesNo, MessageIcon::None);
  pendingAction = nullptr;
  MSG left{};
  const bool quitLeft = PeekMessageW(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
  EXPECT_EQ(result, MessageResult::None);
  EXPECT_TRUE(quitLeft);
  EXPECT_EQ(left.wParam, 3u);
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

// The table of message texts that every binding shows: each box keeps within
// the work area with its buttons in view, shows the text as prepared (or
// shorter still to fit), and its default button answers the Enter key typed
// as the user types it, to whichever window has the keyboard.
TEST(Win32MessageBoxTest, EveryTextOfTheTableFitsTheWorkAreaAndEnterAnswers) {
  Win32MessageBox box;
  for (const test::MessageTextCase& c : test::messageTextCases()) {
    SeenBox seen;
    UINT_PTR safety = 0;
    std::function<void()> typeEnter = [&] {
      const HWND open = openBox();
      seen = read(open);
      INPUT keys[2] = {};
      keys[0].type = keys[1].type = INPUT_KEYBOARD;
      keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
      keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
      SendInput(2, keys, sizeof keys[0]);
      // A box that the key never reached is closed after a while, with No.
      safety = SetTimer(nullptr, 0, 5000, &closeWithNo);
    };
    pendingAction = &typeEnter;
    SetTimer(nullptr, 0, 200, &runPendingAction);
    const MessageResult result = box.show(c.text, "Corvane Stock Exchange Limited",
                                          MessageButtons::YesNo, MessageIcon::Information);
    pendingAction = nullptr;
    if (safety) KillTimer(nullptr, safety);
    EXPECT_EQ(result, MessageResult::Yes) << c.name << ": Enter answered the default, Yes";
    ASSERT_TRUE(seen.found) << c.name;
    const std::string shown = toUtf8(seen.text);
    EXPECT_TRUE(test::shownAsPrepared(c, shown)) << c.name << ": " << shown.substr(0, 200);
    const auto inside = [&](const RECT& r) {
      return r.left >= seen.workArea.left && r.top >= seen.workArea.top &&
             r.right <= seen.workArea.right && r.bottom <= seen.workArea.bottom;
    };
    EXPECT_TRUE(inside(seen.frame))
        << c.name << ": box " << seen.frame.left << "," << seen.frame.top << " to "
        << seen.frame.right << "," << seen.frame.bottom << ", work area to " << seen.workArea.right
        << "," << seen.workArea.bottom;
    for (const RECT& button : seen.buttonFrames) EXPECT_TRUE(inside(button)) << c.name;
  }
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
