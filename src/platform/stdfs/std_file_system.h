#pragma once

#include "platform/file_system.h"

namespace mw {

// Folders through std::filesystem, text files through POSIX (Windows has a
// binding of its own, platform/win). Only absolute paths name anything: a
// text such as "C:\..." is never taken relative to the current folder. A file
// is opened without following a link (O_NOFOLLOW), and each line goes in with
// one append.
class StdFileSystem final : public FileSystem {
 public:
  char separator() const override;
  bool FolderExists(const std::string& path) const override;
  void CreateFolder(const std::string& path) override;
  bool FileExists(const std::string& path) const override;
  std::unique_ptr<TextStream> OpenTextFile(const std::string& path, OpenMode mode,
                                           bool create) override;
  std::vector<std::string> Files(const std::string& folder) const override;
  void DeleteFile(const std::string& path, bool force) override;
};

}  // namespace mw
