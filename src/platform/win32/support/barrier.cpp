/*
 * Delivers failures that escape a callback to one process-wide report function, or to the
 * debugger's output when none is installed. Each scope object swaps its report in and puts the
 * earlier one back, so nested scopes must end in reverse order of creation.
 */
#include "platform/win32/support/barrier.h"

#include "platform/win32/support/windows_api.h"

#include "platform/win32/support/text.h"

namespace mw::win32 {

namespace {

// Callbacks run on the window's thread alone, which installs the report.
UncaughtReport& installed() {
  static UncaughtReport report;
  return report;
}

std::string describe(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown failure";
  }
}

}  // namespace

UncaughtReportScope::UncaughtReportScope(UncaughtReport report)
    : previous_(std::exchange(installed(), std::move(report))) {}

UncaughtReportScope::~UncaughtReportScope() { installed() = std::move(previous_); }

void reportUncaught(const char* where, const std::exception_ptr& failure) noexcept {
  // The report itself may throw, and so may the text conversion; an exception leaving this
  // noexcept function would end the program.
  try {
    const std::string what = describe(failure);
    if (const UncaughtReport& report = installed()) {
      report(where, what);
    } else {
      OutputDebugStringW(toUtf16(std::string(where) + ": " + what + "\n").c_str());
    }
  } catch (...) {
    OutputDebugStringW(L"unreported failure\n");
  }
}

}  // namespace mw::win32
