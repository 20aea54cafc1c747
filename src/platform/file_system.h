#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/noncopyable.h"

namespace mw {

class TextStream : public Interface {
 public:
  // Appends the text followed by CR LF at the file's end with one write: the
  // line goes in whole, or the file is left as it was and Failure is raised.
  virtual void WriteLine(const std::string& text) = 0;
  // The file's length in bytes.
  virtual std::uint64_t Size() = 0;
  // The file's last count bytes (all of it when it is shorter).
  virtual std::string Tail(std::size_t count) = 0;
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
  // A path that is a symbolic link (or any other reparse point) is refused,
  // also when it leads nowhere: a file is never reached through a link.
  virtual std::unique_ptr<TextStream> OpenTextFile(const std::string& path, OpenMode mode,
                                                   bool create) = 0;
  // Names of the files directly in the folder.
  virtual std::vector<std::string> Files(const std::string& folder) const = 0;
  // force: read-only files are deleted too.
  virtual void DeleteFile(const std::string& path, bool force) = 0;
};

}  // namespace mw
