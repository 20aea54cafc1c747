#pragma once

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace mw {

// Where a failure that escaped a callback of the system is written: one line
// of the program's error report, under the callback's name.
using UncaughtReport = std::function<void(const std::string& where, const std::string& what)>;

namespace detail {
// Callbacks run on the window's thread alone, which installs the report.
inline UncaughtReport& installedUncaughtReport() {
  static UncaughtReport report;
  return report;
}
}  // namespace detail

// Installs `report` for the scope's life, on the window's thread; the report
// before it comes back afterwards. Without one, failures go to the standard
// error stream (which a Windows program without a console does not show:
// its entry point installs the program's error report).
class UncaughtReportScope {
 public:
  explicit UncaughtReportScope(UncaughtReport report)
      : previous_(std::exchange(detail::installedUncaughtReport(), std::move(report))) {}
  ~UncaughtReportScope() { detail::installedUncaughtReport() = std::move(previous_); }
  UncaughtReportScope(const UncaughtReportScope&) = delete;
  UncaughtReportScope& operator=(const UncaughtReportScope&) = delete;

 private:
  UncaughtReport previous_;
};

// Writes a failure that no caller can take through the installed report.
inline void reportUncaught(const char* where, const std::exception_ptr& failure) noexcept {
  try {
    std::string what = "Unknown failure";
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    if (const UncaughtReport& report = detail::installedUncaughtReport()) {
      report(where, what);
    } else {
      std::fprintf(stderr, "%s: %s\n", where, what.c_str());
    }
  } catch (...) {
    std::fputs("unreported failure\n", stderr);
  }
}

// The one barrier between the system's callbacks and the program's
// exceptions: runs body, and a failure that escapes it is reported and ends
// here, so that none unwinds through the system's or the toolkit's frames.
// The logic traps and logs its own failures; what still gets here is a
// fault. True when the body ran to its end.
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

}  // namespace mw
