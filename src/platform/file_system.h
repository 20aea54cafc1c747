#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/noncopyable.h"

namespace mw {

class TextStream : public Interface {
 public:
  // Writes the text followed by CR LF.
  virtual void WriteLine(const std::string& text) = 0;
  virtual void Close() = 0;
};

// Folders and text files. Paths are UTF-8 texts; a path that is not absolute
// for this system names nothing (it never resolves under the current folder).
// Every operation raises mw::Failure when it fails.
class FileSystem : public Interface {
 public:
  enum class OpenMode { ForWriting = 2, ForAppending = 8 };

  virtual char separator() const = 0;
  virtual bool FolderExists(const std::string& path) const = 0;
  // Creates the last level only.
  virtual void CreateFolder(const std::string& path) = 0;
  virtual bool FileExists(const std::string& path) const = 0;
  virtual std::unique_ptr<TextStream> OpenTextFile(const std::string& path, OpenMode mode,
                                                   bool create) = 0;
  // Names of the files directly in the folder.
  virtual std::vector<std::string> Files(const std::string& folder) const = 0;
  // force: read-only files are deleted too.
  virtual void DeleteFile(const std::string& path, bool force) = 0;
};

}  // namespace mw
