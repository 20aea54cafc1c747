#pragma once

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

  StartupCleanup(FileSystem& fs, UserName& userName, const Reporter& report)
      : fs_(fs), userName_(userName), report_(report) {}

  void DeleteStartUpFolderFiles() noexcept;
  // The current user's logon name, or "" (logged under "localUserName").
  std::string localUserName() noexcept;

 private:
  FileSystem& fs_;
  UserName& userName_;
  const Reporter& report_;
};

}  // namespace mw
