// The Win32 single-instance binding: the named mutex between objects and
// processes, the running instance's window, and the activation message a
// later instance posts to it. The other process is this test program started
// again with kChildOption: it claims the instance and exits with 0 once
// asked to come to the front.
#include "platform/win32/single_instance/win32_single_instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/win32/support/handles.h"
#include "platform/win32/support/text.h"
#include "win32_message_pump.h"

namespace mw::win32 {
namespace {

using std::chrono::milliseconds;

constexpr wchar_t kChildOption[] = L"--win32-single-instance-child=";

// A title of this run's own, so that a gadget running for the same user is
// never disturbed.
std::string uniqueTitle() {
  return "MW INSTANCE TEST " + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(GetTickCount64());
}

// The other process: exit codes 0 activated, 3 the instance was already
// taken, 4 never activated.
int runChild(const std::string& title) {
  bool activated = false;
  Win32SingleInstance instance(title, [&] { activated = true; });
  if (instance.previousInstanceRunning()) return 3;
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
  auto first = std::make_unique<Win32SingleInstance>(title);
  Win32SingleInstance second(title);
  Win32SingleInstance other(title + " other");
  EXPECT_EQ(first->window(), nullptr) << "no window before it holds the instance";
  EXPECT_FALSE(first->previousInstanceRunning());
  EXPECT_NE(first->window(), nullptr);
  EXPECT_FALSE(first->previousInstanceRunning()) << "the holder asks again";
  EXPECT_TRUE(second.previousInstanceRunning());
  EXPECT_EQ(second.window(), nullptr) << "only the holder has the window";
  EXPECT_FALSE(other.previousInstanceRunning()) << "another title is another instance";
  const HWND window = first->window();
  first.reset();
  EXPECT_FALSE(IsWindow(window)) << "the window went with its object";
  EXPECT_FALSE(second.previousInstanceRunning()) << "free again once the holder went";
  Win32SingleInstance third(title);
  EXPECT_TRUE(third.previousInstanceRunning());
}

TEST(Win32SingleInstanceTest, ActivationPostsToTheRunningWindowWithoutWaiting) {
  const std::string title = uniqueTitle();
  int activations = 0;
  Win32SingleInstance running(title, [&] { ++activations; });
  ASSERT_FALSE(running.previousInstanceRunning());
  // The window a later start finds: the application's class and title.
  ASSERT_EQ(FindWindowW(Win32SingleInstance::windowClassName(), toUtf16(title).c_str()),
            running.window());

  Win32SingleInstance later(title);
  ASSERT_TRUE(later.previousInstanceRunning());
  later.activate(title);
  EXPECT_EQ(activations, 0) << "posted, not sent: the running one takes it from its loop";
  EXPECT_TRUE(pumpUntil([&] { return activations == 1; }));

  // The message is one number for every object, and only that one counts.
  EXPECT_NE(Win32SingleInstance::activationMessage(), 0U);
  EXPECT_EQ(Win32SingleInstance::activationMessage(), Win32SingleInstance::activationMessage());
  PostMessageW(running.window(), WM_APP + 7, 0, 0);
  pumpFor(milliseconds(50));
  EXPECT_EQ(activations, 1);
}

TEST(Win32SingleInstanceTest, ActivationFailsWhenNoWindowHasTheTitleOrClass) {
  const std::string title = uniqueTitle();
  Win32SingleInstance running(title);
  ASSERT_FALSE(running.previousInstanceRunning());
  // A window of the title, but of another class, is not the instance.
  const std::string otherTitle = title + " elsewhere";
  const OwnedWindow otherClass(CreateWindowExW(0, L"Static", toUtf16(otherTitle).c_str(), WS_POPUP,
                                               0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  ASSERT_NE(otherClass, nullptr);
  Win32SingleInstance later(title);
  for (const std::string& asked : {title + " not running", otherTitle}) {
    try {
      later.activate(asked);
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
  // The child's window shows once it holds the instance.
  const auto found = [&] {
    return FindWindowW(Win32SingleInstance::windowClassName(), toUtf16(title).c_str()) != nullptr;
  };
  ASSERT_TRUE(pumpUntil(found, milliseconds(20000))) << "exit code " << child.exitCode(0);

  Win32SingleInstance later(title);
  EXPECT_TRUE(later.previousInstanceRunning());
  later.activate(title);
  EXPECT_EQ(child.exitCode(20000), 0) << "3: it found the instance taken, 4: never activated";

  // The instance and its window went with its process.
  EXPECT_THROW(later.activate(title), Failure);
  Win32SingleInstance next(title);
  EXPECT_FALSE(next.previousInstanceRunning());
}

}  // namespace
}  // namespace mw::win32
