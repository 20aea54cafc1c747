/*
 * Reads one value under a key of HKEY_CURRENT_USER and returns it as text, whether it is stored as
 * a string or as a number. ReadValue opens the key on each call, reads the raw bytes with their
 * type, and leaves the decoding to textOf or digitsOf. A missing key or value gives nullopt; other
 * errors, unsupported types and too short numbers throw Failure.
 */
#include "platform/win32/system/registry_internet_settings.h"

#include "platform/win32/support/windows_api.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/failure.h"
#include "platform/win32/support/handles.h"
#include "platform/win32/support/text.h"

namespace mw {

namespace {

std::string describeValue(const std::string& keyPath, std::string_view valueName) {
  return "\"HKEY_CURRENT_USER\\" + keyPath + "\\" + std::string(valueName) + "\"";
}

// Stored data of a text value, up to its first terminating zero (the data
// need not end with one).
std::string textOf(const std::vector<BYTE>& data) {
  // An odd last byte is dropped: 5 bytes make 2 units.
  std::wstring text(data.size() / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
  if (const auto end = text.find(L'\0'); end != std::wstring::npos) text.resize(end);
  return win32::toUtf8(text);
}

template <typename Number>
std::string digitsOf(const std::vector<BYTE>& data, const std::string& described) {
  if (data.size() < sizeof(Number)) {
    throw Failure("The registry value " + described + " holds " + std::to_string(data.size()) +
                  " bytes, too few for its number");
  }
  Number n = 0;
  // Bytes beyond the number's size are ignored; the data 2A 00 00 00 read as 32 bits gives "42".
  std::memcpy(&n, data.data(), sizeof n);
  return std::to_string(n);
}

}  // namespace

RegistryInternetSettings::RegistryInternetSettings(std::string keyPath)
    : keyPath_(std::move(keyPath)) {}

std::optional<std::string> RegistryInternetSettings::ReadValue(std::string_view valueName) {
  HKEY raw = nullptr;
  LSTATUS status =
      RegOpenKeyExW(HKEY_CURRENT_USER, win32::toUtf16(keyPath_).c_str(), 0, KEY_QUERY_VALUE, &raw);
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (status != ERROR_SUCCESS) {
    throw Failure("Cannot open the registry key \"HKEY_CURRENT_USER\\" + keyPath_ +
                  "\": " + win32::describeError(static_cast<std::uint32_t>(status)));
  }
  const win32::OwnedKey key(raw);
  const std::wstring name = win32::toUtf16(valueName);

  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  // The value may grow between asking for its size and reading it.
  for (;;) {
    // Starts afresh on each pass, because the query overwrites it with the size it found.
    DWORD size = 0;
    status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
      data.assign(size, 0);
      status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, data.data(), &size);
      // A value that shrank in between reports a smaller size here, and the zeros left over from
      // the first size are cut off.
      data.resize(size);
    }
    if (status != ERROR_MORE_DATA) break;
  }
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (status != ERROR_SUCCESS) {
    throw Failure("Cannot read the registry value " + describeValue(keyPath_, valueName) + ": " +
                  win32::describeError(static_cast<std::uint32_t>(status)));
  }

  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      // REG_EXPAND_SZ text is returned as stored, with names such as %PATH% not replaced.
      return textOf(data);
    case REG_DWORD:
      return digitsOf<std::uint32_t>(data, describeValue(keyPath_, valueName));
    case REG_QWORD:
      return digitsOf<std::uint64_t>(data, describeValue(keyPath_, valueName));
    default:
      throw Failure("The registry value " + describeValue(keyPath_, valueName) + " has type " +
                    std::to_string(type) + ", which is neither a number nor a text");
  }
}

}  // namespace mw
