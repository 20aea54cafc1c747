/*
 * Answers questions about folders and files and creates, opens, lists and deletes them through the
 * Win32 API, with UTF-8 paths turned into UTF-16 on the way. Every path first passes the
 * absolute-path check: the two existence queries answer false for one that fails it, while the
 * other operations throw Failure. Opened files are handed on to openTextFile, which makes the
 * stream.
 */
#include "platform/win32/system/win_file_system.h"

#include "platform/win32/support/windows_api.h"

#include <optional>

#include "platform/failure.h"
#include "platform/win32/support/text.h"
#include "platform/win32/system/win_text_file.h"

namespace mw {

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:\..." or "\\server\share\..." (and "\\?\..."); not "C:..." (relative to
// the drive's current folder) nor "\..." (relative to the current drive).
bool isAbsolute(const std::wstring& path) {
  // "C:\" passes with its three characters; "C:a" fails because its third is no separator.
  if (path.size() >= 3 && path[1] == L':' && isSeparator(path[2])) {
    const wchar_t drive = path[0];
    return (drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z');
  }
  return path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2]);
}

std::optional<std::wstring> absolute(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::wstring path = win32::toUtf16(text);
  if (!isAbsolute(path)) return std::nullopt;
  return path;
}

std::wstring required(const std::string& text) {
  auto path = absolute(text);
  if (!path) throw Failure("Path not found: \"" + text + "\"");
  return *path;
}

// Nothing comes back whatever made the query fail, so a path the user may not query looks the same
// as a missing one.
std::optional<DWORD> attributesOf(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attributes;
}

std::string because(DWORD error) { return " (" + win32::describeError(error) + ")"; }

}  // namespace

bool WinFileSystem::FolderExists(const std::string& path) const {
  const auto p = absolute(path);
  const auto attributes = p ? attributesOf(*p) : std::nullopt;
  return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// CreateDirectoryW makes only the last part of the path: the parent must exist, and a folder that
// is already there raises Failure too.
void WinFileSystem::CreateFolder(const std::string& path) {
  const std::wstring p = required(path);
  if (!CreateDirectoryW(p.c_str(), nullptr)) {
    throw Failure("Path not found: \"" + path + "\"" + because(GetLastError()));
  }
}

bool WinFileSystem::FileExists(const std::string& path) const {
  const auto p = absolute(path);
  const auto attributes = p ? attributesOf(*p) : std::nullopt;
  return attributes && (*attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::unique_ptr<TextStream> WinFileSystem::OpenTextFile(const std::string& path, OpenMode mode,
                                                        bool create) {
  const std::wstring p = required(path);
  // Asked first so that a missing file is reported as not found; openTextFile would call the same
  // failure "Permission denied".
  if (!create && !FileExists(path)) throw Failure("File not found: \"" + path + "\"");
  return openTextFile(p, create, mode == OpenMode::ForWriting, path);
}

std::vector<std::string> WinFileSystem::Files(const std::string& folder) const {
  std::wstring pattern = required(folder);
  // "C:\logs" becomes "C:\logs\*" and "C:\" becomes "C:\*". The path is not empty here, since
  // required() has refused that, so back() is valid.
  if (!isSeparator(pattern.back())) pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW entry{};
  const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    throw Failure("Path not found: \"" + folder + "\"" + because(GetLastError()));
  }
  std::vector<std::string> names;
  // The first entry came with the find handle, so it is handled before the next is fetched. "."
  // and ".." are directories and drop out with the subfolders.
  do {
    if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0) {
      names.push_back(win32::toUtf8(entry.cFileName));
    }
  } while (FindNextFileW(find, &entry));
  // FindNextFileW returns false both at the end and on an error; the code is read before FindClose
  // can change it.
  const DWORD error = GetLastError();
  FindClose(find);
  if (error != ERROR_NO_MORE_FILES) {
    throw Failure("Path not found: \"" + folder + "\"" + because(error));
  }
  return names;
}

void WinFileSystem::DeleteFile(const std::string& path, bool force) {
  const std::wstring p = required(path);
  if (force) {
    // A read-only file goes too.
    if (const auto attributes = attributesOf(p);
        attributes && (*attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      // Only the read-only bit goes: 0x21 becomes 0x20. The result is not looked at, because
      // DeleteFileW below reports a file that still can't be deleted.
      SetFileAttributesW(p.c_str(), *attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
  }
  if (!DeleteFileW(p.c_str())) {
    throw Failure("Permission denied: \"" + path + "\"" + because(GetLastError()));
  }
}

}  // namespace mw
