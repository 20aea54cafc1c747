#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// A broken property aborts, so that libFuzzer keeps the input like a crash's.
#define MW_FUZZ_REQUIRE(condition, detail) \
  ((condition) ? static_cast<void>(0) : ::mw::fuzz::fail(#condition, __FILE__, __LINE__, (detail)))

namespace mw::fuzz {

[[noreturn]] inline void fail(const char* condition, const char* file, int line,
                              std::string_view detail) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n  %.*s\n", file, line, condition,
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Inputs that feed several texts hold them one after another, each part ended
// by a line "%%"; a text that is missing (fewer separators) comes back as
// absent, so that a seed can say "no such value".
inline constexpr std::string_view kPartSeparator = "\n%%\n";

inline std::vector<std::string> parts(std::string_view input) {
  std::vector<std::string> out;
  for (;;) {
    const std::size_t at = input.find(kPartSeparator);
    if (at == std::string_view::npos) {
      out.emplace_back(input);
      return out;
    }
    out.emplace_back(input.substr(0, at));
    input.remove_prefix(at + kPartSeparator.size());
  }
}

inline bool contains(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

inline bool startsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

inline bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

inline std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The lines of a log file's text; the text must be whole CR LF lines.
inline std::vector<std::string> logLines(std::string_view text) {
  MW_FUZZ_REQUIRE(text.empty() || endsWith(text, "\r\n"), text);
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

// "HH:MM:SS  : " with digits where the clock's digits go.
inline bool hasTimeHead(std::string_view line) {
  constexpr std::string_view pattern = "99:99:99  : ";
  if (line.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = line[i];
    if (pattern[i] == '9' ? (c < '0' || c > '9') : c != pattern[i]) return false;
  }
  return true;
}

// Checks every line an error report wrote: the time, then one of the
// operations that may fail on this road, a description on the same line, and
// the status "Exception". Gives the number of lines.
inline std::size_t requireReportLines(std::string_view fileText,
                                      std::initializer_list<std::string_view> operations) {
  const std::vector<std::string> lines = logLines(fileText);
  for (const std::string& line : lines) {
    MW_FUZZ_REQUIRE(hasTimeHead(line), line);
    MW_FUZZ_REQUIRE(endsWith(line, " : Exception"), line);
    MW_FUZZ_REQUIRE(!contains(line, "\r") && !contains(line, "\n"), line);
    const std::string_view rest = std::string_view(line).substr(12);
    bool known = false;
    for (std::string_view op : operations) {
      known = known || startsWith(rest, std::string(op) + " : ");
    }
    MW_FUZZ_REQUIRE(known, line);
  }
  return lines.size();
}

}  // namespace mw::fuzz
