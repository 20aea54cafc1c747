#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "platform/user_name.h"
#include "support/reporter.h"

namespace mw {

// Removes ".log" files from the two Startup folders at every start.
class StartupCleanup {
 public:
  static constexpr const char* kFolderHead = "C:\\Documents and Settings\\";
  static constexpr const char* kAllUsers = "All Users";
  static constexpr const char* kFolderTail = "\\Start Menu\\Programs\\Startup";
  static constexpr std::uint32_t kNameBufferSize = 25;

  StartupCleanup(FileSystem& fs, UserName& userName, const Reporter& report)
      : fs_(fs), userName_(userName), report_(report) {}

  void DeleteStartUpFolderFiles() noexcept;
  // The current user's logon name, or "" (logged under "localUserName").
  std::string localUserName() noexcept;

 private:
  // Deletes the ".log" files directly in the folder; a missing folder is skipped.
  void deleteLogFiles(const std::string& folder);

  FileSystem& fs_;
  UserName& userName_;
  const Reporter& report_;
};

}  // namespace mw
