#pragma once

#include <limits>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/win32/services/win32_api.h"

// Header-only, so that every Win32 binding folder may use it without
// linking another's library.
namespace mw::win32 {

// The program's texts are UTF-8, the system's UTF-16. Bytes that are not
// UTF-8 become U+FFFD rather than a failure.
inline std::wstring toUtf16(std::string_view utf8) {
  if (utf8.empty()) return {};
  if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw Failure("Text too long to convert");
  }
  const int length = static_cast<int>(utf8.size());
  const int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  if (wide <= 0)
    throw Failure("Cannot convert text (error " + std::to_string(GetLastError()) + ")");
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), wide);
  return out;
}

inline std::string toUtf8(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  if (utf16.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw Failure("Text too long to convert");
  }
  const int length = static_cast<int>(utf16.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0)
    throw Failure("Cannot convert text (error " + std::to_string(GetLastError()) + ")");
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, out.data(), bytes, nullptr, nullptr);
  return out;
}

// At most maxUnits UTF-16 units, for the system's fixed-size text fields: a
// longer text is cut between two characters, never inside a surrogate pair,
// and ends with U+2026, as every cut text the program shows does.
inline std::wstring boundedUtf16(std::wstring text, std::size_t maxUnits) {
  if (text.size() <= maxUnits) return text;
  if (maxUnits == 0) return {};
  std::size_t keep = maxUnits - 1;
  if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
  text.resize(keep);
  text.push_back(L'\u2026');
  return text;
}

// The system's description of an error code, without its line break, and
// the code: "Access is denied. (error 5)".
inline std::string describeError(DWORD error) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::wstring text = length > 0 && message ? std::wstring(message, length) : std::wstring();
  if (message) LocalFree(message);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  std::string described;
  try {
    described = toUtf8(text);
  } catch (const Failure&) {
    described.clear();
  }
  if (described.empty()) described = "System error";
  return described + " (error " + std::to_string(error) + ")";
}

}  // namespace mw::win32
