#pragma once

#include "platform/win32/support/windows_api.h"

#include <functional>
#include <string>

#include "platform/single_instance.h"

namespace mw::win32 {

// One instance of the program per user and logon session. The first process
// to ask creates a named mutex in the session's own namespace ("Local\"),
// named after the application title and the user's security identifier; a
// later process finds the mutex there, finds the first one's window by its
// class and title, and posts it the registered activation message. The
// system drops the mutex with its last handle, however the holder ends.
class Win32SingleInstance final : public SingleInstance {
 public:
  // windowClass: the class of the gadget's window (empty: any class).
  // onActivate runs when handleMessage sees the activation message.
  Win32SingleInstance(std::string appTitle, std::wstring windowClass,
                      std::function<void()> onActivate = {});
  ~Win32SingleInstance() override;
  Win32SingleInstance(const Win32SingleInstance&) = delete;
  Win32SingleInstance& operator=(const Win32SingleInstance&) = delete;

  // True when another process (or another object of this one) holds the
  // instance. Once this object holds it, every later call answers false.
  bool previousInstanceRunning() override;
  // Posts the request to the window titled so and returns at once; raises
  // mw::Failure when there is no such window or the post fails.
  void activate(const std::string& title) override;

  // The message a later instance posts to the running one's window: the
  // same number in every process of the session.
  static UINT activationMessage();
  // For the gadget window's procedure: true, after onActivate has run, when
  // `message` is the activation message.
  bool handleMessage(UINT message) const;

  // The mutex's name for an application title, for this user.
  static std::wstring mutexName(const std::string& title);

 private:
  std::string title_;
  std::wstring windowClass_;
  std::function<void()> onActivate_;
  HANDLE mutex_ = nullptr;
};

}  // namespace mw::win32
