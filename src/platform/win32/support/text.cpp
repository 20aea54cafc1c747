/*
 * Converts text between UTF-8 and UTF-16, cuts it to a fixed number of units, and turns system
 * error codes into readable messages. Both conversions ask the system for the length first and
 * then fill a string of that size. describeError uses toUtf8 but swallows its Failure, so that a
 * bad description still leaves the error code to report.
 */
#include "platform/win32/support/text.h"

#include "platform/win32/support/windows_api.h"

#include <limits>

#include "platform/failure.h"

namespace mw::win32 {

namespace {

// The system's calls take an int length; a plain cast of a larger size could turn negative, and -1
// would mean zero-terminated text.
int checkedLength(std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw Failure("Text too long to convert");
  }
  return static_cast<int>(size);
}

// Only the code: the system's description would need a conversion itself.
Failure conversionFailure() {
  return Failure("Cannot convert text (error " + std::to_string(GetLastError()) + ")");
}

}  // namespace

std::wstring toUtf16(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length = checkedLength(utf8.size());
  const int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  if (wide <= 0) throw conversionFailure();
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), wide);
  return out;
}

std::string toUtf8(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int length = checkedLength(utf16.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) throw conversionFailure();
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::wstring boundedUtf16(std::wstring text, std::size_t maxUnits) {
  if (text.size() <= maxUnits) return text;
  if (maxUnits == 0) return {};
  // One unit is held back for the ellipsis: "abcdef" limited to 4 keeps 3 and gives "abc" plus
  // U+2026.
  std::size_t keep = maxUnits - 1;
  // If the last unit kept is a high surrogate, its partner would be cut off, so it goes as well
  // and the result is one unit below the limit.
  if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
  text.resize(keep);
  text.push_back(L'\u2026');
  return text;
}

std::string describeError(std::uint32_t error) {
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
