#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace mw {

// A text file opened for appending whole lines, never through a reparse
// point. shownPath names the file in a failure's text.
std::unique_ptr<TextStream> openTextFile(const std::wstring& path, bool create, bool truncate,
                                         const std::string& shownPath);

}  // namespace mw
