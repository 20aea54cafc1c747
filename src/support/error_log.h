#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_system.h"

namespace mw {

// The daily application log: one file "AppLog_DDMMYYYY.log" per day in the
// folder given, one CR LF line per report. Nothing is held between calls, so
// the file can be read, moved or deleted while the gadget runs.
//
// The log is bounded: each field of a line is cut at kFieldLimit bytes and
// carries no control character, line separator or change of direction, and
// a day's file stops at its limit with one last line that says so. So a text
// editor counts exactly one line per CR LF, whatever a field held.
class ErrorLog {
 public:
  static constexpr std::uint64_t kDayLimit = 16u * 1024 * 1024;
  static constexpr std::size_t kFieldLimit = 1000;
  // The longest line, without its CR LF: time, "  : ", three fields and two " : ".
  static constexpr std::size_t kMaxLineLength = 8 + 4 + 3 * kFieldLimit + 2 * 3;

  ErrorLog(FileSystem& fs, const Clock& clock, std::uint64_t dayLimit = kDayLimit)
      : fs_(fs), clock_(clock), dayLimit_(dayLimit) {}

  // Never reports anything: a line that cannot be written is lost.
  void WriteLog(const std::string& FilePath, const std::string& FunctionName,
                const std::string& ErrorString, const std::string& Status) noexcept;

  std::uint64_t dayLimit() const { return dayLimit_; }

  static std::string fileName(const LocalDateTime& date);
  // "Exception" for 0, "Information" for 1, otherwise the status unchanged.
  static std::string statusText(const std::string& status);
  // A text as a field of a line: at most kFieldLimit bytes, cut before a
  // UTF-8 sequence rather than inside it, then blanked as below.
  static std::string field(std::string_view text);
  // Turns into one blank each: the C0 and C1 control characters and DEL,
  // the line and paragraph separators (U+2028, U+2029), the bidirectional
  // embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069)
  // and every byte that is not part of well-formed UTF-8.
  static void blankControlCharacters(std::string& text);
  static std::string line(const LocalDateTime& time, const std::string& functionName,
                          const std::string& errorString, const std::string& status);
  // The day's last line once its file has reached dayLimit.
  static std::string limitLine(const LocalDateTime& time, std::uint64_t dayLimit);

 private:
  FileSystem& fs_;
  const Clock& clock_;
  std::uint64_t dayLimit_;
};

}  // namespace mw
