#pragma once

#include "platform/win32/support/windows_api.h"

namespace mw::win32 {

// Whether the program runs under Wine rather than Windows: Wine's ntdll
// exports its version. For the few places where Wine's libraries differ from
// Windows' and the program must keep to what both do safely.
inline bool underWine() {
  static const bool wine = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
  }();
  return wine;
}

}  // namespace mw::win32
