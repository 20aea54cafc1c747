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

// The program's one way to report a trapped failure: one line with the
// operation's name, the failure's description and the status "0".
class ErrorReport {
 public:
  explicit ErrorReport(ErrorLog& log) : log_(log) {}

  void operator()(const std::string& folder, const std::string& operation,
                  const std::string& description) const noexcept {
    log_.WriteLog(folder, operation, description, "0");
  }

  ErrorLog& log() const { return log_; }

 private:
  ErrorLog& log_;
};

}  // namespace mw
