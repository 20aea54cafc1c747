#pragma once

#include <cstdint>
#include <string_view>

#include "platform/clock.h"
#include "platform/program_info.h"
#include "platform/user_name.h"

namespace mw {

class WinClock final : public Clock {
 public:
  LocalDateTime now() const override;
};

// The logon name in UTF-8, the encoding of every other text of the program,
// so that it joins folder names the file system binding opens; its size in
// the system's own characters, UTF-16 units.
class WinUserName final : public UserName {
 public:
  bool GetUserName(char* buffer, std::uint32_t& size) override;
  // What GetUserName gives for a name the system gave.
  static bool copyUserName(std::wstring_view name, char* buffer, std::uint32_t& size);
};

// Paths in UTF-8 with the system's backslashes.
class WinProgramInfo final : public ProgramInfo {
 public:
  std::string executableFolder() const override;
  std::string executableName() const override;
  // "zelora-marketwatch" in the user's local application data folder.
  std::string userDataFolder() const override;
  // Whether a file can really be created there: the folder's attributes
  // say nothing about the access rights of the user.
  bool folderWritable(const std::string& folder) const override;
};

}  // namespace mw
