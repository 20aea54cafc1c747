#include "support/startup_cleanup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/failure.h"

namespace mw {

namespace {

constexpr std::string_view kLogExtension = ".log";

// The extension runs from the last "." to the end; it must be ".log" exactly,
// letter case included, so NOTES.LOG and trace.log.old stay.
bool hasLogExtension(const std::string& name, std::size_t lastDot) {
  return std::string_view(name).substr(lastDot) == kLogExtension;
}

}  // namespace

void StartupCleanup::deleteLogFiles(const std::string& folder) {
  if (!fs_.FolderExists(folder)) return;
  const std::vector<std::string> names = fs_.Files(folder);
  for (const std::string& name : names) {
    const std::size_t lastDot = name.rfind('.');
    // A name without any "." cannot be a log file; it must not keep the
    // clean-up from the files after it.
    if (lastDot == std::string::npos) continue;
    if (hasLogExtension(name, lastDot)) fs_.DeleteFile(folder + fs_.separator() + name, true);
  }
}

void StartupCleanup::DeleteStartUpFolderFiles() noexcept {
  trapped(report_, "DeleteStartUpFolderFiles", [&] {
    deleteLogFiles(std::string(kFolderHead) + kAllUsers + kFolderTail);
    // The name is asked for only once the all users' folder is done.
    deleteLogFiles(std::string(kFolderHead) + localUserName() + kFolderTail);
  });
}

std::string StartupCleanup::localUserName() noexcept {
  std::string name;
  trapped(report_, "localUserName", [&] {
    // Room for 24 characters and the terminating zero, as the system counts
    // them, in UTF-8. A name that does not fit makes the call fail and leave
    // the buffer as it was: all zeros.
    std::array<char, kNameBufferSize * kUserNameBytesPerCharacter> buffer{};
    std::uint32_t size = kNameBufferSize;
    userName_.GetUserName(buffer.data(), size);
    const auto end = std::find(buffer.begin(), buffer.end(), '\0');
    if (end == buffer.end()) throw Failure("The user name fills the whole buffer without an end");
    name.assign(buffer.begin(), end);
  });
  return name;
}

}  // namespace mw
