#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace mw {

// Folders and text files through the Win32 API. Only absolute paths name
// anything ("C:\..." or "\\server\share\..."): a path is never taken relative
// to the current folder or drive. A file is opened without following a
// reparse point, and each line goes in with one append.
class WinFileSystem final : public FileSystem {
 public:
  char separator() const override { return '\\'; }
  bool FolderExists(const std::string& path) const override;
  void CreateFolder(const std::string& path) override;
  bool FileExists(const std::string& path) const override;
  std::unique_ptr<TextStream> OpenTextFile(const std::string& path, OpenMode mode,
                                           bool create) override;
  std::vector<std::string> Files(const std::string& folder) const override;
  void DeleteFile(const std::string& path, bool force) override;
};

}  // namespace mw
