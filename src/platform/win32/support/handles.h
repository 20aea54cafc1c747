#pragma once

#include "platform/win32/support/windows_api.h"
#include <wrl/client.h>

#include <memory>
#include <type_traits>
#include <utility>

// Owners of the system's handles, written once for every Windows binding: a
// handle is freed by the call that belongs to it when its owner goes, also
// when a failure unwinds, and an owner can be moved but never copied.
namespace mw::win32 {

template <auto Free>
struct FreeHandle {
  template <class Handle>
  void operator()(Handle handle) const noexcept {
    Free(handle);
  }
};

// A handle of type Handle (a pointer type under STRICT), freed with Free.
template <class Handle, auto Free>
using Owned = std::unique_ptr<std::remove_pointer_t<Handle>, FreeHandle<Free>>;

// A window of a system class (a tooltip); the program's own windows derive
// from WindowBase instead.
using OwnedWindow = Owned<HWND, &DestroyWindow>;
// A device context of the program's own (CreateCompatibleDC).
using OwnedDc = Owned<HDC, &DeleteDC>;
// A pen, brush, font, bitmap or region.
template <class GdiObject>
using OwnedGdi = Owned<GdiObject, &DeleteObject>;
using OwnedBitmap = OwnedGdi<HBITMAP>;
using OwnedFont = OwnedGdi<HFONT>;
using OwnedIcon = Owned<HICON, &DestroyIcon>;
using OwnedMenu = Owned<HMENU, &DestroyMenu>;
using OwnedKey = Owned<HKEY, &RegCloseKey>;
// A kernel object: a mutex, a process, an access token.
using OwnedKernelObject = Owned<HANDLE, &CloseHandle>;
// A library loaded by the program itself (LoadLibraryExW).
using OwnedLibrary = Owned<HMODULE, &FreeLibrary>;

// A COM interface, released when its pointer goes.
template <class Interface>
using ComPtr = Microsoft::WRL::ComPtr<Interface>;

// A window's device context as GetDC lends it, given back with ReleaseDC.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

// An object selected into a device context for a scope: the one it replaced
// is selected again at the end, so the context never holds an object that
// is about to be deleted.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), before_(SelectObject(dc, object)) {}
  ~SelectedObject() {
    if (before_) SelectObject(dc_, before_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ before_;
};

}  // namespace mw::win32
