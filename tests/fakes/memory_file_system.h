/*
 * Keeps a whole file system in two containers, a set of folder paths and a map from file path to
 * content, matching paths as exact strings. Opening a file returns a stream that holds only the
 * path and a reference back here, so writes show in the map at once and the file system must
 * outlive its streams.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/file_system.h"

namespace mw::test {

// Folders and files in memory, "/" as separator, with failures on demand.
class MemoryFileSystem : public FileSystem {
 public:
  // The root exists from the start, so a first-level folder has a parent to be created in.
  std::set<std::string> folders{"/"};
  std::map<std::string, std::string> files;  // path -> content
  std::set<std::string> readOnly;
  bool failOpen = false;
  bool failWrite = false;
  // A full disk: a line that would take a file past this size is refused
  // whole, as the real binding's one append leaves it.
  std::size_t fileSizeLimit = std::numeric_limits<std::size_t>::max();
  // Back at zero once every stream has been closed or destroyed.
  int openStreams = 0;

  char separator() const override { return '/'; }
  bool FolderExists(const std::string& p) const override { return folders.count(p) > 0; }
  // Creates one level only: "/a/b" needs "/a" to exist. Creating an existing folder again changes
  // nothing.
  void CreateFolder(const std::string& p) override {
    const auto cut = p.find_last_of('/');
    if (p.empty() || cut == std::string::npos) throw Failure("Path not found");
    const std::string parent = cut == 0 ? "/" : p.substr(0, cut);
    if (!FolderExists(parent)) throw Failure("Path not found");
    folders.insert(p);
  }
  bool FileExists(const std::string& p) const override { return files.count(p) > 0; }

  class Stream : public TextStream {
   public:
    Stream(MemoryFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {
      ++fs_.openStreams;
    }
    ~Stream() override { Close(); }
    void WriteLine(const std::string& t) override {
      std::string& content = fs_.files[path_];
      // The 2 is the CR LF: with a limit of 10 and 3 bytes held, 5 more characters fit and 6 do
      // not.
      if (fs_.failWrite || content.size() + t.size() + 2 > fs_.fileSizeLimit) {
        throw Failure("Disk full");
      }
      content += t + "\r\n";
    }
    std::uint64_t Size() override { return fs_.files[path_].size(); }
    std::string Tail(std::size_t count) override {
      const std::string& content = fs_.files[path_];
      // Capping the count returns the whole content of a shorter file; otherwise the unsigned
      // subtraction would wrap.
      return content.substr(content.size() - std::min(count, content.size()));
    }
    void Close() override {
      // The destructor closes too, so the flag keeps an explicit Close from being counted twice.
      if (open_) --fs_.openStreams;
      open_ = false;
    }

   private:
    MemoryFileSystem& fs_;
    std::string path_;
    bool open_ = true;
  };

  // The mode is ignored: existing content stays and writes append.
  std::unique_ptr<TextStream> OpenTextFile(const std::string& p, OpenMode, bool create) override {
    if (failOpen) throw Failure("Permission denied");
    if (!FileExists(p)) {
      if (!create) throw Failure("File not found");
      const auto cut = p.find_last_of('/');
      if (!FolderExists(cut == 0 ? "/" : p.substr(0, cut))) throw Failure("Path not found");
      files[p];
    }
    return std::make_unique<Stream>(*this, p);
  }
  std::vector<std::string> Files(const std::string& folder) const override {
    std::vector<std::string> names;
    const std::string head = folder + "/";
    for (const auto& [path, content] : files) {
      // Direct children only: for "/logs", "/logs/a.log" gives "a.log" and "/logs/old/b.log" is
      // skipped.
      if (path.rfind(head, 0) == 0 && path.find('/', head.size()) == std::string::npos) {
        names.push_back(path.substr(head.size()));
      }
    }
    return names;
  }
  void DeleteFile(const std::string& p, bool force) override {
    if (!FileExists(p)) throw Failure("File not found");
    if (readOnly.count(p) && !force) throw Failure("Permission denied");
    files.erase(p);
    // Drops the mark so that a new file at this path does not start read-only.
    readOnly.erase(p);
  }
};

}  // namespace mw::test
