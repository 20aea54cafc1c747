#pragma once

#include "platform/win32/support/windows_api.h"

#include <string>

#include "platform/failure.h"
#include "platform/win32/support/text.h"

// Header-only, so that every Win32 binding folder may use it without
// linking another's library.
namespace mw::win32 {

// The module that holds this code, which registers the classes it uses.
inline HINSTANCE thisModule() {
  static const char anchor = 0;
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&anchor), &module);
  return module;
}

enum class WindowKind {
  // Receives posted and sent messages only; cheapest, never enumerated.
  MessageOnly,
  // A hidden top-level window: it also receives broadcasts (the taskbar's
  // restart) and may own a popup menu.
  HiddenTopLevel,
};

// A window that is never shown, for a binding's own messages, on the calling
// thread. Its procedure finds `self` in GWLP_USERDATA, which is set once the
// window exists: the messages of its creation go to DefWindowProc.
inline HWND createHiddenWindow(const wchar_t* className, WNDPROC procedure, void* self,
                               WindowKind kind) {
  const HINSTANCE module = thisModule();
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = module;
  windowClass.lpszClassName = className;
  // Registered by the first window of the class; later ones find it.
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw Failure("Cannot register a window class: " + describeError(GetLastError()));
  }
  SetLastError(0);
  const HWND window = CreateWindowExW(
      kind == WindowKind::HiddenTopLevel ? WS_EX_TOOLWINDOW : 0, className, L"", WS_POPUP, 0, 0, 0,
      0, kind == WindowKind::MessageOnly ? HWND_MESSAGE : nullptr, nullptr, module, nullptr);
  if (!window) throw Failure("Cannot create a window: " + describeError(GetLastError()));
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  return window;
}

// What createHiddenWindow stored, or null during creation and destruction.
template <typename T>
T* hiddenWindowSelf(HWND window) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Destroys a hidden window, first cutting it off from its object: messages
// that reach it while it goes find nothing.
inline void destroyHiddenWindow(HWND window) {
  if (!window) return;
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}

// Writes a failure that no caller can take (a handler run from the message
// loop) where a debugger sees it: none may cross the system's own frames.
inline void reportUncaught(const char* where, const char* what) noexcept {
  try {
    OutputDebugStringW(toUtf16(std::string(where) + ": " + what + "\n").c_str());
  } catch (...) {
    OutputDebugStringW(L"unreported failure\n");
  }
}

}  // namespace mw::win32
