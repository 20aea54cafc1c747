#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace mw {

// The POSIX part of the file system binding (text_file_posix.cpp): a text
// file opened for appending whole lines, never through a link. shownPath
// names the file in a failure's text.
std::unique_ptr<TextStream> openTextFile(const std::filesystem::path& path, bool create,
                                         bool truncate, const std::string& shownPath);

}  // namespace mw
