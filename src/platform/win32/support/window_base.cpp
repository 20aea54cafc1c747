/*
 * Creates windows and routes their messages to the virtual handler of the object that owns them.
 * create registers the class if needed and passes this to CreateWindowExW; procedure stores that
 * pointer in the window at WM_NCCREATE and looks it up for later messages. The link is held on
 * both sides, hwnd_ in the object and GWLP_USERDATA in the window, and both are cleared when
 * either end goes.
 */
#include "platform/win32/support/window_base.h"

#include <utility>

#include "platform/callback_barrier.h"
#include "platform/failure.h"
#include "platform/win32/support/text.h"

namespace mw::win32 {

namespace {

// Once for the process: a later window of the class finds it registered.
void registerOnce(const WindowClass& windowClass, WNDPROC procedure) {
  const HINSTANCE module = thisModule();
  WNDCLASSEXW known{};
  known.cbSize = sizeof known;
  if (GetClassInfoExW(module, windowClass.name, &known)) return;
  WNDCLASSEXW registered{};
  registered.cbSize = sizeof registered;
  registered.style = windowClass.style;
  registered.lpfnWndProc = procedure;
  registered.hInstance = module;
  registered.lpszClassName = windowClass.name;
  // Another thread may register the class between the lookup and this call, which counts as
  // success.
  if (!RegisterClassExW(&registered) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw Failure("Cannot register a window class: " + describeError(GetLastError()));
  }
}

}  // namespace

HINSTANCE thisModule() {
  // The address of a static inside this module identifies it, also when the code sits in a DLL,
  // where GetModuleHandleW(nullptr) would give the executable instead.
  static const char anchor = 0;
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&anchor), &module);
  return module;
}

void WindowBase::create(const WindowClass& windowClass, DWORD exStyle, DWORD style,
                        const wchar_t* title, const RECT& place, HWND parent, UINT_PTR childId) {
  if (hwnd_) throw Failure("The window exists already");
  registerOnce(windowClass, &WindowBase::procedure);
  SetLastError(0);
  // The procedure learns `this` at WM_NCCREATE and sets hwnd_ there.
  const HWND window = CreateWindowExW(exStyle, windowClass.name, title, style, place.left,
                                      place.top, place.right - place.left, place.bottom - place.top,
                                      parent, reinterpret_cast<HMENU>(childId), thisModule(), this);
  if (!window) {
    throw Failure("Cannot create a window: " + describeError(GetLastError()));
  }
}

void WindowBase::createHidden(const WindowClass& windowClass, HiddenKind kind,
                              const wchar_t* title) {
  create(windowClass, kind == HiddenKind::TopLevel ? WS_EX_TOOLWINDOW : 0, WS_POPUP, title, RECT{},
         kind == HiddenKind::MessageOnly ? HWND_MESSAGE : nullptr);
}

void WindowBase::destroy() noexcept {
  const HWND window = std::exchange(hwnd_, nullptr);
  if (!window) return;
  // The destructor gets here when the derived part is already gone, so no message may reach the
  // object any more. A handler therefore does not see the WM_DESTROY that this call causes.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}

LRESULT WindowBase::onMessage(UINT message, WPARAM w, LPARAM l) {
  return systemDefault(message, w, l);
}

LRESULT WindowBase::systemDefault(UINT message, WPARAM w, LPARAM l) const {
  return DefWindowProcW(hwnd_, message, w, l);
}

LRESULT CALLBACK WindowBase::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* const created =
        static_cast<WindowBase*>(reinterpret_cast<const CREATESTRUCTW*>(l)->lpCreateParams);
    // Set before CreateWindowExW returns, so that the handler and systemDefault have a valid
    // handle during creation.
    created->hwnd_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* const self = reinterpret_cast<WindowBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some windows get WM_GETMINMAXINFO before WM_NCCREATE, when no object is stored yet.
  if (!self) return DefWindowProcW(window, message, w, l);
  if (message == WM_NCDESTROY) {
    // The last message: the object hears nothing of this window from here.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    return DefWindowProcW(window, message, w, l);
  }
  // Stays 0 when the handler throws. A 0 answer to WM_NCCREATE makes the creation fail, and create
  // then throws.
  LRESULT result = 0;
  // Nothing of the object is touched after its handler: it may be gone.
  barrier(self->what_, [&] { result = self->onMessage(message, w, l); });
  return result;
}

}  // namespace mw::win32
