#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/file_system.h"

namespace mw {

// The daily application log: one file "AppLog_DDMMYYYY.log" per day in the
// folder given, one CR LF line per report. Nothing is held between calls, so
// the file can be read, moved or deleted while the gadget runs.
class ErrorLog {
 public:
  ErrorLog(FileSystem& fs, const Clock& clock) : fs_(fs), clock_(clock) {}

  // Never reports anything: a line that cannot be written is lost.
  void WriteLog(const std::string& FilePath, const std::string& FunctionName,
                const std::string& ErrorString, const std::string& Status) noexcept;

  static std::string fileName(const LocalDateTime& date);
  // "Exception" for 0, "Information" for 1, otherwise the status unchanged.
  static std::string statusText(const std::string& status);
  static std::string line(const LocalDateTime& time, const std::string& functionName,
                          const std::string& errorString, const std::string& status);

 private:
  FileSystem& fs_;
  const Clock& clock_;
};

}  // namespace mw
