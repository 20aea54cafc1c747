#pragma once

#include "platform/clock.h"
#include "platform/internet_settings.h"
#include "platform/program_info.h"
#include "platform/user_name.h"

namespace mw {

class PosixClock final : public Clock {
 public:
  LocalDateTime now() const override;
};

class PosixUserName final : public UserName {
 public:
  bool GetUserName(char* buffer, std::uint32_t& size) override;
};

// The data folder is $XDG_DATA_HOME or ~/.local/share, then
// "zelora-marketwatch", and none (empty) without either of them. A folder is
// writable, for the log, when the user may write there and it is theirs
// alone: owned by them and writable by no other user.
class PosixProgramInfo final : public ProgramInfo {
 public:
  std::string executableFolder() const override;
  std::string executableName() const override;
  std::string userDataFolder() const override;
  bool folderWritable(const std::string& folder) const override;
};

// The user's proxy as the environment names it (http_proxy, then HTTP_PROXY),
// read anew at every call and presented as the two values the logic reads:
// "ProxyEnable" is "1" when a proxy is named, absent otherwise; "ProxyServer"
// is its host, ":" and port (the scheme's port when the address has none).
class EnvironmentInternetSettings final : public InternetSettings {
 public:
  std::optional<std::string> ReadValue(std::string_view valueName) override;

  // host:port of a proxy address such as "http://user:secret@proxy:3128/".
  static std::string serverOf(const std::string& proxyAddress);
};

}  // namespace mw
