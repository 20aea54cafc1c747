#include "platform/win32/system/win_services.h"

#include "platform/win32/support/windows_api.h"
#include <knownfolders.h>
#include <lmcons.h>
#include <shlobj.h>

#include <cstring>
#include <string>

#include "platform/win32/support/text.h"

namespace mw {

namespace {

constexpr const wchar_t* kDataFolderName = L"zelora-marketwatch";

std::wstring executablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A path that filled the buffer may have been cut short.
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    if (buffer.size() >= 32768) return {};  // longer than any path can be
    buffer.resize(buffer.size() * 2);
  }
}

// A folder and a name in it, with one separator between them.
std::wstring joined(std::wstring folder, const std::wstring& name) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder + name;
}

// Where the last part of a path starts.
std::size_t lastPart(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? 0 : separator + 1;
}

std::wstring environmentVariable(const wchar_t* name) {
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return {};
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
  if (length == 0 || length >= needed) return {};
  value.resize(length);
  return value;
}

std::wstring localAppData() {
  PWSTR known = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &known)) &&
      known) {
    folder = known;
  }
  CoTaskMemFree(known);  // also when the call failed
  if (folder.empty()) folder = environmentVariable(L"LOCALAPPDATA");
  // No fallback to the temporary folder: it may be shared with other users.
  return folder;
}

}  // namespace

LocalDateTime WinClock::now() const {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

bool WinUserName::GetUserName(char* buffer, std::uint32_t& size) {
  wchar_t name[UNLEN + 1] = {};
  DWORD length = UNLEN + 1;
  if (!GetUserNameW(name, &length) || length == 0) return false;
  return copyUserName(std::wstring_view(name, length - 1), buffer, size);  // length counts the zero
}

bool WinUserName::copyUserName(std::wstring_view name, char* buffer, std::uint32_t& size) {
  // The system's count: UTF-16 units, as GetUserNameW measures its buffer.
  if (name.size() + 1 > size) return false;  // the buffer is left as it was
  std::string utf8;
  try {
    utf8 = win32::toUtf8(name);
  } catch (...) {
    return false;
  }
  // Three bytes at most for each unit (four for a pair of two).
  std::memcpy(buffer, utf8.c_str(), utf8.size() + 1);
  size = static_cast<std::uint32_t>(name.size() + 1);
  return true;
}

std::string WinProgramInfo::executableFolder() const {
  std::wstring path = executablePath();
  std::size_t end = lastPart(path);
  // The separator goes, unless it is the root's ("C:\").
  if (end > 0 && !(end == 3 && path[1] == L':')) --end;
  path.resize(end);
  return win32::toUtf8(path);
}

std::string WinProgramInfo::executableName() const {
  const std::wstring path = executablePath();
  std::wstring name = path.substr(lastPart(path));
  // The name without its last extension; a name that is all extension keeps it.
  if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring::npos && dot > 0) {
    name.resize(dot);
  }
  return win32::toUtf8(name);
}

std::string WinProgramInfo::userDataFolder() const {
  const std::wstring local = localAppData();
  if (local.empty()) return {};  // no per-user folder: the log gets none
  return win32::toUtf8(joined(local, kDataFolderName));
}

bool WinProgramInfo::folderWritable(const std::string& folder) const {
  if (folder.empty()) return false;
  // A file of this process's own name, gone again as soon as it is closed.
  const std::wstring probe =
      joined(win32::toUtf16(folder), L".write-test-" + std::to_wstring(GetCurrentProcessId()));
  const HANDLE file = CreateFileW(
      probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace mw
