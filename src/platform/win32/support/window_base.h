#pragma once

#include "platform/win32/support/windows_api.h"

namespace mw::win32 {

// A class of the program's windows: its name and the style that all its
// windows share. Registered by its first window, once for the process.
struct WindowClass {
  const wchar_t* name;
  UINT style = 0;
};

enum class HiddenKind {
  // Receives posted and sent messages only; cheapest, never enumerated.
  MessageOnly,
  // A hidden top-level window: it also receives broadcasts (the taskbar's
  // restart), may own a popup menu and can be found by its title.
  TopLevel,
};

// The base of every window of the program: it owns one window, finds
// itself from the window through the creation's parameter, and hands every
// message to one virtual handler.
//
// The object passes `this` to CreateWindowExW; the class's one procedure
// stores it at WM_NCCREATE and forgets it at WM_NCDESTROY, so that no
// message finds an object that has gone, and no message of the creation is
// lost. Each message runs through the barrier: a failure that escapes the
// handler is reported under the window's name, and the message answers 0.
// The handler may destroy its own object; nothing of it is touched after.
class WindowBase {
 public:
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;
  virtual ~WindowBase() { destroy(); }

  // Null before creation and once the window has gone.
  HWND hwnd() const { return hwnd_; }

 protected:
  // `what` names the window's messages in the error report.
  explicit WindowBase(const char* what) : what_(what) {}

  // Creates the window on the calling thread, whose message loop then runs
  // its messages; raises mw::Failure when the system refuses.
  void create(const WindowClass& windowClass, DWORD exStyle, DWORD style, const wchar_t* title,
              const RECT& place, HWND parent, UINT_PTR childId = 0);
  // A window that is never shown, for the object's own messages.
  void createHidden(const WindowClass& windowClass, HiddenKind kind, const wchar_t* title = L"");
  // Destroys the window now, cut off from this object first: messages that
  // reach it while it goes find nothing. Its children go with it.
  void destroy() noexcept;

  // Every message from WM_NCCREATE to WM_DESTROY; by default the system's.
  virtual LRESULT onMessage(UINT message, WPARAM w, LPARAM l);
  LRESULT systemDefault(UINT message, WPARAM w, LPARAM l) const;

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);

  const char* what_;
  HWND hwnd_ = nullptr;
};

// The module that holds the program's code, whose classes these are.
HINSTANCE thisModule();

}  // namespace mw::win32
