#pragma once

#include <functional>
#include <string>

#include "platform/single_instance.h"
#include "platform/win32/support/handles.h"
#include "platform/win32/support/window_base.h"

namespace mw::win32 {

// One instance of the program per user and logon session. The first process
// to ask creates a named mutex in the session's own namespace ("Local\"),
// named after the application title and the user's security identifier, and
// a hidden window of the application's class titled with the title. A later
// process finds the mutex there, finds that window by its class and title,
// and posts it the registered activation message; the window runs
// onActivate from the first process's message loop. The system drops the
// mutex with its last handle, however the holder ends.
class Win32SingleInstance final : public SingleInstance, private WindowBase {
 public:
  // Call on the window's thread; onActivate runs there.
  Win32SingleInstance(std::string appTitle, std::function<void()> onActivate = {});

  // True when another process (or another object of this one) holds the
  // instance. Once this object holds it, every later call answers false.
  bool previousInstanceRunning() override;
  // Posts the request to the running instance's window titled so and
  // returns at once; raises mw::Failure when there is no such window or the
  // post fails.
  void activate(const std::string& title) override;

  // The message a later instance posts to the running one's window: the
  // same number in every process of the session.
  static UINT activationMessage();
  // The class of the window that a later instance looks for.
  static const wchar_t* windowClassName();
  // The mutex's name for an application title, for this user.
  static std::wstring mutexName(const std::string& title);
  // The instance's window while this object holds the instance, else null.
  HWND window() const { return hwnd(); }

 private:
  LRESULT onMessage(UINT message, WPARAM w, LPARAM l) override;

  std::string title_;
  std::function<void()> onActivate_;
  OwnedKernelObject mutex_;
};

}  // namespace mw::win32
