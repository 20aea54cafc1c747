#include "platform/posix/posix_services.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

namespace mw {

LocalDateTime PosixClock::now() const {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool PosixUserName::GetUserName(char* buffer, std::uint32_t& size) {
  struct passwd pw {};
  struct passwd* result = nullptr;
  std::vector<char> scratch(16384);
  if (getpwuid_r(geteuid(), &pw, scratch.data(), scratch.size(), &result) != 0 || !result) {
    return false;
  }
  const std::size_t length = std::strlen(pw.pw_name);
  if (length + 1 > size) return false;  // the buffer is left as it was
  std::memcpy(buffer, pw.pw_name, length + 1);
  size = static_cast<std::uint32_t>(length + 1);
  return true;
}

namespace {
std::filesystem::path executablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}
}  // namespace

std::string PosixProgramInfo::executableFolder() const {
  return executablePath().parent_path().string();
}

std::string PosixProgramInfo::executableName() const { return executablePath().stem().string(); }

namespace {

// A folder only this user can change: theirs, and writable by nobody else
// (by its group only when that is the user's own). In any other folder, such
// as the shared temporary folder, another user could plant a link where the
// log goes.
bool ownFolder(const struct stat& st) {
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & S_IWOTH) != 0) return false;
  return (st.st_mode & S_IWGRP) == 0 || st.st_gid == getegid();
}

}  // namespace

std::string PosixProgramInfo::userDataFolder() const {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {};  // no per-user folder, and the temporary folder is shared
  }
  // A new account may have no ~/.local/share yet. The log writer makes only
  // the last level of its folder, so the base is made here, as the base
  // directory rules ask of a program that writes there.
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  const std::filesystem::path folder = base / "zelora-marketwatch";
  // An existing folder must be the user's own and no link; a missing one is
  // made by the log writer, so its base must be one nobody else can change.
  struct stat st {};
  if (lstat(folder.c_str(), &st) == 0) return ownFolder(st) ? folder.string() : std::string();
  if (errno != ENOENT || stat(base.c_str(), &st) != 0 || !ownFolder(st)) return {};
  return folder.string();
}

bool PosixProgramInfo::folderWritable(const std::string& folder) const {
  struct stat st {};
  return !folder.empty() && access(folder.c_str(), W_OK | X_OK) == 0 &&
         stat(folder.c_str(), &st) == 0 && ownFolder(st);
}

std::string EnvironmentInternetSettings::serverOf(const std::string& address) {
  std::string rest = address;
  std::string port = "80";
  if (const auto scheme = rest.find("://"); scheme != std::string::npos) {
    if (rest.compare(0, scheme, "https") == 0) port = "443";
    rest = rest.substr(scheme + 3);
  }
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  std::string host = rest;
  if (!rest.empty() && rest.front() == '[') {
    // An IPv6 literal keeps its brackets.
    const auto close = rest.find(']');
    host = rest.substr(0, close == std::string::npos ? rest.size() : close + 1);
    if (close != std::string::npos && close + 1 < rest.size() && rest[close + 1] == ':') {
      port = rest.substr(close + 2);
    }
  } else if (const auto colon = rest.find(':'); colon != std::string::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  return host + ":" + port;
}

std::optional<std::string> EnvironmentInternetSettings::ReadValue(std::string_view valueName) {
  const char* proxy = std::getenv("http_proxy");
  if (!proxy || !*proxy) proxy = std::getenv("HTTP_PROXY");
  const bool named = proxy && *proxy;
  if (valueName == kProxyEnable) {
    if (!named) return std::nullopt;
    return std::string("1");
  }
  if (valueName == kProxyServer) {
    if (!named) return std::nullopt;
    return serverOf(proxy);
  }
  return std::nullopt;
}

}  // namespace mw
