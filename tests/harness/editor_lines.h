#pragma once

#include <stdio.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mw::test {

// How many lines a text editor shows for a file, asked of Python rather than
// worked out here: str.splitlines() over the file read as strict UTF-8 ends a
// line at every character Unicode counts as a line end (LF, CR, CR LF, VT,
// FF, FS, GS, RS, NEL, U+2028, U+2029). Nothing when the file is not UTF-8
// or Python cannot be run.
inline std::optional<std::size_t> editorLineCount(const std::filesystem::path& file) {
  const std::string command =
      "python3 -c 'import sys; print(len(open(sys.argv[1], \"rb\").read().decode(\"utf-8\")"
      ".splitlines()))' '" +
      file.string() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[64];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pclose(pipe) != 0 || out.empty()) return std::nullopt;
  return static_cast<std::size_t>(std::stoul(out));
}

inline std::size_t crlfCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
       at = text.find("\r\n", at + 2)) {
    ++count;
  }
  return count;
}

}  // namespace mw::test
