#pragma once

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace mw::test {

// "HH:MM:SS" with a real time of day. (No std::regex: GCC 12 warns inside it
// when optimising with the sanitizers on.)
inline bool timeOfDay(std::string_view t) {
  const auto two = [&](std::size_t at, int limit) {
    return std::isdigit(static_cast<unsigned char>(t[at])) &&
           std::isdigit(static_cast<unsigned char>(t[at + 1])) &&
           (t[at] - '0') * 10 + (t[at + 1] - '0') < limit;
  };
  return t.size() == 8 && t[2] == ':' && t[5] == ':' && two(0, 24) && two(3, 60) && two(6, 60);
}

struct LogLine {
  std::string name;
  std::string description;
  std::string status;
};

// A line of the log's format: time, two blanks, ": ", then name, description
// and status joined by " : " (the description itself may hold " : ").
inline std::optional<LogLine> parseLogLine(std::string_view line) {
  constexpr std::string_view kLead = "  : ";
  constexpr std::string_view kSeparator = " : ";
  if (line.size() < 8 + kLead.size() || !timeOfDay(line.substr(0, 8)) ||
      line.substr(8, kLead.size()) != kLead || line.find_first_of("\r\n") != std::string::npos) {
    return std::nullopt;
  }
  const std::string_view rest = line.substr(8 + kLead.size());
  const std::size_t first = rest.find(kSeparator);
  const std::size_t last = rest.rfind(kSeparator);
  if (first == std::string_view::npos || last == first) return std::nullopt;
  return LogLine{
      std::string(rest.substr(0, first)),
      std::string(rest.substr(first + kSeparator.size(), last - first - kSeparator.size())),
      std::string(rest.substr(last + kSeparator.size()))};
}

}  // namespace mw::test
