// What every Windows binding builds on: text across the system's boundary,
// the window base that finds its object from the creation's parameter, and
// the barrier that reports a failure escaping a window's handler instead of
// letting it cross the system's frames.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/callback_barrier.h"
#include "platform/failure.h"
#include "platform/win32/support/text.h"
#include "platform/win32/support/window_base.h"

namespace mw::win32 {
namespace {

TEST(Win32TextTest, ConvertsBothWaysAndReplacesWhatIsNotText) {
  const struct {
    std::string utf8;
    std::wstring utf16;
  } pairs[] = {
      {"", L""},
      {"Zelora", L"Zelora"},
      {"Caf\xC3\xA9 \xE2\x82\xB9", L"Caf\u00e9 \u20b9"},
      {"\xF0\x9F\x93\x88", L"\U0001F4C8"},  // a surrogate pair
  };
  for (const auto& p : pairs) {
    EXPECT_TRUE(toUtf16(p.utf8) == p.utf16) << p.utf8;
    EXPECT_EQ(toUtf8(p.utf16), p.utf8);
  }
  // Bytes that are not UTF-8, and a lone surrogate, become U+FFFD.
  EXPECT_TRUE(toUtf16("a\xFF"
                      "b") == L"a\uFFFDb");
  EXPECT_EQ(toUtf8(std::wstring(L"a") + wchar_t(0xD800) + L"b"),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(Win32TextTest, DescribesASystemErrorWithItsCode) {
  const std::string denied = describeError(ERROR_ACCESS_DENIED);
  EXPECT_TRUE(denied.ends_with(" (error 5)")) << denied;
  EXPECT_GT(denied.size(), std::string(" (error 5)").size()) << "the system's words first";
  EXPECT_EQ(denied.find('\n'), std::string::npos);
  EXPECT_EQ(describeError(0xDEADBEEF), "System error (error 3735928559)");
}

// A window of the test's own class whose handler the test sets.
class TestWindow final : public WindowBase {
 public:
  std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;
  std::vector<UINT> seen;

  explicit TestWindow(HWND parent = nullptr) : WindowBase("test window") {
    create({L"mw.test.Window"}, 0, parent ? WS_CHILD : WS_POPUP, L"test", RECT{0, 0, 20, 20},
           parent, parent ? 1 : 0);
  }
  using WindowBase::destroy;

 private:
  LRESULT onMessage(UINT message, WPARAM w, LPARAM l) override {
    seen.push_back(message);
    if (handler) return handler(message, w, l);
    return systemDefault(message, w, l);
  }
};

bool saw(const TestWindow& window, UINT message) {
  for (const UINT m : window.seen) {
    if (m == message) return true;
  }
  return false;
}

TEST(Win32WindowBaseTest, FindsItsObjectFromTheCreationOnAndForgetsItAtTheEnd) {
  TestWindow first;
  ASSERT_NE(first.hwnd(), nullptr);
  // The messages of the creation itself reach the object.
  EXPECT_TRUE(saw(first, WM_NCCREATE));
  EXPECT_TRUE(saw(first, WM_CREATE));
  // One procedure, the class's own: nothing is swapped after creation.
  EXPECT_EQ(GetWindowLongPtrW(first.hwnd(), GWLP_WNDPROC),
            static_cast<LONG_PTR>(GetClassLongPtrW(first.hwnd(), GCLP_WNDPROC)));
  TestWindow second;
  EXPECT_EQ(GetClassLongPtrW(second.hwnd(), GCLP_WNDPROC),
            GetClassLongPtrW(first.hwnd(), GCLP_WNDPROC))
      << "the class is registered once";

  // A child goes with its parent: the child's object learns it.
  TestWindow child(first.hwnd());
  const HWND childWindow = child.hwnd();
  ASSERT_NE(childWindow, nullptr);
  first.destroy();
  EXPECT_EQ(child.hwnd(), nullptr);
  EXPECT_TRUE(saw(child, WM_DESTROY));
  EXPECT_FALSE(IsWindow(childWindow));

  // A window destroyed by someone else leaves its object without one.
  const HWND window = second.hwnd();
  DestroyWindow(window);
  EXPECT_EQ(second.hwnd(), nullptr);
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 0);
}

TEST(Win32WindowBaseTest, TheHandlerMayDestroyItsOwnObject) {
  auto owned = std::make_unique<TestWindow>();
  const HWND window = owned->hwnd();
  owned->handler = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message != WM_USER) return 0;
    owned.reset();
    return 7;
  };
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 7);
  EXPECT_EQ(owned, nullptr);
  EXPECT_FALSE(IsWindow(window));
}

// A failure that escapes a handler is one line of the installed report,
// under the window's name; the message answers 0 and the window goes on.
TEST(Win32BarrierTest, AFailureInAHandlerIsReportedAndTheWindowGoesOn) {
  std::vector<std::pair<std::string, std::string>> reported;
  {
    const UncaughtReportScope scope([&](const std::string& where, const std::string& what) {
      reported.emplace_back(where, what);
    });
    TestWindow window;
    window.handler = [](UINT message, WPARAM w, LPARAM) -> LRESULT {
      if (message != WM_USER) return 0;
      if (w == 1) throw Failure("the handler failed");
      if (w == 2) throw 42;
      return 5;
    };
    EXPECT_EQ(SendMessageW(window.hwnd(), WM_USER, 1, 0), 0);
    EXPECT_EQ(SendMessageW(window.hwnd(), WM_USER, 2, 0), 0);
    EXPECT_EQ(SendMessageW(window.hwnd(), WM_USER, 0, 0), 5);
    EXPECT_TRUE(barrier("direct", [] {}));
    EXPECT_FALSE(barrier("direct", [] { throw std::runtime_error("out of a callback"); }));
  }
  EXPECT_EQ(reported,
            (std::vector<std::pair<std::string, std::string>>{{"test window", "the handler failed"},
                                                              {"test window", "Unknown failure"},
                                                              {"direct", "out of a callback"}}));
  // The scope has ended: the report it installed hears nothing more.
  EXPECT_FALSE(barrier("after", [] { throw Failure("for a debugger"); }));
  EXPECT_EQ(reported.size(), 3U);
}

}  // namespace
}  // namespace mw::win32
