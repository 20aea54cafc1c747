/*
 * Looks up, creates, lists, opens and deletes files and folders through std::filesystem, taking
 * and giving paths as UTF-8. A path first goes through absolute(): the two existence queries
 * answer false for one it rejects, while the other operations use required(), which throws
 * Failure. System errors come back as error codes, so callers see false or Failure. No state is
 * kept between calls.
 */
#include "platform/stdfs/std_file_system.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/failure.h"
#include "platform/stdfs/text_file.h"

namespace fs = std::filesystem;

namespace mw {

namespace {

// The program's texts are UTF-8. A path made from a plain string would be
// read in the system's narrow encoding instead, which on Windows is not UTF-8.
fs::path fromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string toUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::optional<fs::path> absolute(const std::string& text) {
  if (text.empty()) return std::nullopt;
  fs::path p = fromUtf8(text);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

fs::path required(const std::string& text) {
  auto p = absolute(text);
  if (!p) throw Failure("Path not found: \"" + text + "\"");
  return *p;
}

}  // namespace

char StdFileSystem::separator() const { return static_cast<char>(fs::path::preferred_separator); }

bool StdFileSystem::FolderExists(const std::string& path) const {
  auto p = absolute(path);
  std::error_code ec;
  return p && fs::is_directory(*p, ec);
}

void StdFileSystem::CreateFolder(const std::string& path) {
  const fs::path p = required(path);
  std::error_code ec;
  // create_directory makes one level only, and gives false without an error when the folder is
  // already there, so an existing folder raises Failure too, with no reason in brackets.
  if (!fs::create_directory(p, ec) || ec) {
    throw Failure("Path not found: \"" + path + "\"" + (ec ? " (" + ec.message() + ")" : ""));
  }
}

bool StdFileSystem::FileExists(const std::string& path) const {
  auto p = absolute(path);
  std::error_code ec;
  return p && fs::is_regular_file(*p, ec);
}

std::unique_ptr<TextStream> StdFileSystem::OpenTextFile(const std::string& path, OpenMode mode,
                                                        bool create) {
  const fs::path p = required(path);
  std::error_code ec;
  if (!create && !fs::is_regular_file(p, ec)) throw Failure("File not found: \"" + path + "\"");
  return openTextFile(p, create, mode == OpenMode::ForWriting, path);
}

std::vector<std::string> StdFileSystem::Files(const std::string& folder) const {
  const fs::path p = required(folder);
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) {
    // A code of its own, so that an entry whose type cannot be read is left out without ending the
    // loop, which stops on ec.
    std::error_code typeEc;
    if (it->is_regular_file(typeEc)) names.push_back(toUtf8(it->path().filename()));
  }
  if (ec) throw Failure("Path not found: \"" + folder + "\" (" + ec.message() + ")");
  return names;
}

void StdFileSystem::DeleteFile(const std::string& path, bool force) {
  const fs::path p = required(path);
  std::error_code ec;
  if (force) {
    // A read-only file goes too: give the owner write permission first.
    fs::permissions(p, fs::perms::owner_write, fs::perm_options::add, ec);
  }
  // remove sets ec anew, so a failed permission change does not count by itself. A file that is
  // not there gives false with no error, which raises Failure as well.
  if (!fs::remove(p, ec) || ec) {
    throw Failure("Permission denied: \"" + path + "\"" + (ec ? " (" + ec.message() + ")" : ""));
  }
}

}  // namespace mw
