#pragma once

#include <exception>
#include <string>
#include <utility>

#include "support/error_log.h"

namespace mw {

// Binds the error report to a log folder that may change while the gadget
// runs (logFolder is empty until the configuration has been read).
class Reporter {
 public:
  Reporter(ErrorLog& log, const std::string& folder) : log_(log), folder_(folder) {}

  void operator()(const std::string& operation, const std::string& description) const noexcept {
    log_.WriteLog(folder_, operation, description, "0");
  }

 private:
  ErrorLog& log_;
  const std::string& folder_;
};

// A failure's description as one log line: a description that quotes a text
// from outside (a setting, a document) may hold line breaks and other control
// characters (a terminal's escape sequences), which become blanks.
inline std::string describe(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    std::string description = e.what();
    ErrorLog::blankControlCharacters(description);
    return description;
  } catch (...) {
    return "Unknown failure";
  }
}

// Runs an operation's whole body under its failure trap: a failure writes one
// line under the operation's name and ends the body. True when the body ran
// to its end.
template <class Body>
bool trapped(const Reporter& report, const std::string& operation, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (...) {
    report(operation, describe(std::current_exception()));
    return false;
  }
}

}  // namespace mw
