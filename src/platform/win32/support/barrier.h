#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace mw::win32 {

// Where a failure that escaped a callback of the system is written: one line
// of the program's error report, under the callback's name.
using UncaughtReport = std::function<void(const std::string& where, const std::string& what)>;

// Installs `report` for the scope's life, on the window's thread; the report
// before it comes back afterwards. Without one, failures go to a debugger's
// output: a program built with -mwindows has no console to write to.
class UncaughtReportScope {
 public:
  explicit UncaughtReportScope(UncaughtReport report);
  ~UncaughtReportScope();
  UncaughtReportScope(const UncaughtReportScope&) = delete;
  UncaughtReportScope& operator=(const UncaughtReportScope&) = delete;

 private:
  UncaughtReport previous_;
};

// Writes a failure that no caller can take through the installed report.
void reportUncaught(const char* where, const std::exception_ptr& failure) noexcept;

// The one barrier between the system's callbacks and the program's
// exceptions: runs body, and a failure that escapes it is reported and ends
// here, so that none unwinds through the system's frames. The logic traps
// and logs its own failures; what still gets here is a fault. True when the
// body ran to its end.
template <class Body>
bool barrier(const char* where, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (...) {
    reportUncaught(where, std::current_exception());
    return false;
  }
}

}  // namespace mw::win32
