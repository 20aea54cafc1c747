// The Win32 single-instance binding: the named mutex between objects and
// processes, and the activation message a later instance posts to the
// running one's window. The other process is this test program started
// again with kChildOption: it claims the instance, shows its window's title
// (hidden) and exits with 0 once asked to come to the front.
#include "platform/win32/single_instance/win32_single_instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/win32/support/text.h"
#include "win32_message_pump.h"

namespace mw::win32 {
namespace {

using std::chrono::milliseconds;

constexpr wchar_t kChildOption[] = L"--win32-single-instance-child=";
constexpr wchar_t kGadgetClass[] = L"mw.test.SingleInstanceGadget";

// A title of this run's own, so that a gadget running for the same user is
// never disturbed.
std::string uniqueTitle() {
  return "MW INSTANCE TEST " + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(GetTickCount64());
}

// A hidden top-level window of the gadget's class and title whose procedure
// hands every message to the instance, as the gadget's window does.
class GadgetWindow {
 public:
  GadgetWindow(const std::string& title, const Win32SingleInstance& instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &GadgetWindow::procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kGadgetClass;
    RegisterClassExW(&windowClass);
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kGadgetClass, toUtf16(title).c_str(), WS_POPUP, 0,
                              0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(const_cast<Win32SingleInstance*>(&instance)));
  }
  ~GadgetWindow() { DestroyWindow(window_); }
  GadgetWindow(const GadgetWindow&) = delete;
  GadgetWindow& operator=(const GadgetWindow&) = delete;
  HWND hwnd() const { return window_; }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    const auto* instance =
        reinterpret_cast<const Win32SingleInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (instance && instance->handleMessage(message)) return 0;
    return DefWindowProcW(window, message, w, l);
  }
  HWND window_ = nullptr;
};

// The other process: exit codes 0 activated, 3 the instance was already
// taken, 4 never activated.
int runChild(const std::string& title) {
  bool activated = false;
  Win32SingleInstance instance(title, kGadgetClass, [&] { activated = true; });
  if (instance.previousInstanceRunning()) return 3;
  const GadgetWindow window(title, instance);
  // A parent that dies without asking must not leave this one behind.
  return pumpUntil([&] { return activated; }, milliseconds(20000)) ? 0 : 4;
}

// Plays the other process before any test runs, when started as one.
const bool kChildDone = [] {
  const std::wstring line = GetCommandLineW();
  const std::size_t at = line.find(kChildOption);
  if (at == std::wstring::npos) return false;
  std::wstring title = line.substr(at + std::size(kChildOption) - 1);
  if (const std::size_t end = title.find(L'"'); end != std::wstring::npos) title.resize(end);
  std::_Exit(runChild(toUtf8(title)));
}();

// The other process, ended when the test ends.
class ChildProcess {
 public:
  explicit ChildProcess(const std::string& title) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring command =
        L"\"" + std::wstring(path) + L"\" \"" + kChildOption + toUtf16(title) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(path, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process_) != FALSE;
    if (started_) CloseHandle(process_.hThread);
  }
  ~ChildProcess() {
    if (!started_) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.hProcess, 9);
      WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hProcess);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return started_; }
  // The exit code, or -1 while it still runs after `limit`.
  long exitCode(DWORD limitMs) const {
    if (WaitForSingleObject(process_.hProcess, limitMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<long>(code);
  }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

TEST(Win32SingleInstanceTest, TheMutexIsTheSessionsAndNamesTitleAndUser) {
  const std::wstring name = Win32SingleInstance::mutexName("Zelora Market Watch");
  EXPECT_EQ(name.rfind(L"Local\\mw-Zelora Market Watch-", 0), 0U) << toUtf8(name);
  EXPECT_GT(name.size(), std::wstring(L"Local\\mw-Zelora Market Watch-").size()) << "the user";
  EXPECT_EQ(name, Win32SingleInstance::mutexName("Zelora Market Watch")) << "stable";
  EXPECT_NE(name, Win32SingleInstance::mutexName("Another Title"));

  // A backslash would name a namespace; a long title is cut to stay within
  // the system's limit on names.
  const std::wstring slashed = Win32SingleInstance::mutexName("a\\b\\c");
  EXPECT_EQ(slashed.find(L'\\'), std::wstring(L"Local").size()) << toUtf8(slashed);
  EXPECT_LT(Win32SingleInstance::mutexName(std::string(5000, 't')).size(), std::size_t{MAX_PATH});
}

TEST(Win32SingleInstanceTest, TheFirstObjectHoldsTheInstanceUntilItGoes) {
  const std::string title = uniqueTitle();
  auto first = std::make_unique<Win32SingleInstance>(title, kGadgetClass);
  Win32SingleInstance second(title, kGadgetClass);
  Win32SingleInstance other(title + " other", kGadgetClass);
  EXPECT_FALSE(first->previousInstanceRunning());
  EXPECT_FALSE(first->previousInstanceRunning()) << "the holder asks again";
  EXPECT_TRUE(second.previousInstanceRunning());
  EXPECT_FALSE(other.previousInstanceRunning()) << "another title is another instance";
  first.reset();
  EXPECT_FALSE(second.previousInstanceRunning()) << "free again once the holder went";
  Win32SingleInstance third(title, kGadgetClass);
  EXPECT_TRUE(third.previousInstanceRunning());
}

TEST(Win32SingleInstanceTest, ActivationPostsToTheRunningWindowWithoutWaiting) {
  const std::string title = uniqueTitle();
  int activations = 0;
  Win32SingleInstance running(title, kGadgetClass, [&] { ++activations; });
  ASSERT_FALSE(running.previousInstanceRunning());
  const GadgetWindow window(title, running);

  Win32SingleInstance later(title, kGadgetClass);
  ASSERT_TRUE(later.previousInstanceRunning());
  later.activate(title);
  EXPECT_EQ(activations, 0) << "posted, not sent: the running one takes it from its loop";
  EXPECT_TRUE(pumpUntil([&] { return activations == 1; }));

  // The message is one number for every object, and only that one counts.
  EXPECT_NE(Win32SingleInstance::activationMessage(), 0U);
  EXPECT_EQ(Win32SingleInstance::activationMessage(), Win32SingleInstance::activationMessage());
  EXPECT_FALSE(running.handleMessage(WM_NULL));
  EXPECT_EQ(activations, 1);
}

TEST(Win32SingleInstanceTest, ActivationFailsWhenNoWindowHasTheTitleOrClass) {
  const std::string title = uniqueTitle();
  Win32SingleInstance running(title, kGadgetClass);
  ASSERT_FALSE(running.previousInstanceRunning());
  const GadgetWindow window(title, running);
  Win32SingleInstance otherClass(title, L"mw.test.NotTheGadget");
  for (const auto& [instance, asked] :
       {std::pair{&running, title + " not running"}, std::pair{&otherClass, title}}) {
    try {
      instance->activate(asked);
      ADD_FAILURE() << asked << ": no failure";
    } catch (const Failure& e) {
      EXPECT_EQ(std::string(e.what()).rfind("No running instance titled " + asked, 0), 0U)
          << e.what();
    }
  }
}

TEST(Win32SingleInstanceTest, ALaterProcessFindsTheRunningOneAndBringsItToTheFront) {
  const std::string title = uniqueTitle();
  ChildProcess child(title);
  ASSERT_TRUE(child.started());
  // The child claims the instance before its window shows the title.
  const auto found = [&] { return FindWindowW(kGadgetClass, toUtf16(title).c_str()) != nullptr; };
  ASSERT_TRUE(pumpUntil(found, milliseconds(20000))) << "exit code " << child.exitCode(0);

  Win32SingleInstance later(title, kGadgetClass);
  EXPECT_TRUE(later.previousInstanceRunning());
  later.activate(title);
  EXPECT_EQ(child.exitCode(20000), 0) << "3: it found the instance taken, 4: never activated";

  // The instance went with its process.
  Win32SingleInstance next(title, kGadgetClass);
  EXPECT_FALSE(next.previousInstanceRunning());
  EXPECT_THROW(later.activate(title), Failure);
}

}  // namespace
}  // namespace mw::win32
