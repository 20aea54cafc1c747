/*
 * Hands a request to open something to ShellExecuteW, with its UTF-8 texts turned into UTF-16, and
 * narrows the handle-sized result to 32 bits without letting a success look like a failure code.
 */
#include "platform/win32/system/win_shell.h"

#include "platform/win32/support/windows_api.h"

#include <cstdint>
#include <limits>

#include "platform/win32/support/text.h"

namespace mw {

std::int32_t WinShell::ShellExecute(WindowHandle owner, const std::string& operation,
                                    const std::string& file, const std::string& parameters,
                                    const std::string& directory, std::int32_t showCommand) {
  const std::wstring wideOperation = win32::toUtf16(operation);
  const std::wstring wideFile = win32::toUtf16(file);
  const std::wstring wideParameters = win32::toUtf16(parameters);
  const std::wstring wideDirectory = win32::toUtf16(directory);
  // Takes the string by reference: the pointer leads into the caller's wide string, which must
  // outlive the call.
  const auto orNone = [](const std::wstring& s) { return s.empty() ? nullptr : s.c_str(); };

  const HINSTANCE result =
      ShellExecuteW(reinterpret_cast<HWND>(owner), orNone(wideOperation), wideFile.c_str(),
                    orNone(wideParameters), orNone(wideDirectory), showCommand);
  const auto code = reinterpret_cast<INT_PTR>(result);
  if (code >= 0 && code <= 32) return static_cast<std::int32_t>(code);
  // Success comes as a handle-sized number above 32 that need not fit.
  if (code < 0 || code > std::numeric_limits<std::int32_t>::max()) {
    // Plain truncation could turn 0x100000005 into 5, a failure code; it becomes 2147483647
    // instead, while 42 stays 42.
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(code);
}

}  // namespace mw
