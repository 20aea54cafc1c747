#pragma once

#include <string>
#include <vector>

#include "fakes/fake_services.h"
#include "fakes/memory_file_system.h"
#include "support/error_log.h"
#include "support/reporter.h"

namespace mw::test {

// The text of the day's log file in a folder of a memory file system, empty
// when there is none. The day is FakeClock's, 14 Dec 2024; the name is
// written out so that a wrong file name shows as a missing log.
inline std::string dayLogText(const MemoryFileSystem& fs, const std::string& folder) {
  const auto it = fs.files.find(folder + "/AppLog_14122024.log");
  return it == fs.files.end() ? std::string() : it->second;
}

// The real log writer over memory files and a stopped clock (09:05:07 on
// 14 Dec 2024), with a reporter bound to its folder, so that a test reads
// back the exact lines a failure wrote.
struct LogCapture {
  MemoryFileSystem fs;
  FakeClock clock;
  ErrorLog log{fs, clock};
  std::string folder = "/logs";
  Reporter report{log, folder};

  LogCapture() { fs.folders.insert(folder); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Every line of the day's file in the folder, without its CR LF.
  std::vector<std::string> lines(const std::string& logFolder) const {
    std::vector<std::string> out;
    const std::string text = dayLogText(fs, logFolder);
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos;
         end = text.find("\r\n", start)) {
      out.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return out;
  }
  std::vector<std::string> lines() const { return lines(folder); }

  // The line the error report writes for a failure trapped by an operation.
  static std::string reportLine(const std::string& operation, const std::string& description) {
    return "09:05:07  : " + operation + " : " + description + " : Exception";
  }

  // The lines as "operation : description", after checking the frame every
  // trapped failure gets: time, two blanks, ": " ... " : Exception".
  std::vector<std::string> reports(const std::string& logFolder) const {
    std::vector<std::string> out;
    const std::string head = "09:05:07  : ";
    const std::string tail = " : Exception";
    for (const std::string& l : lines(logFolder)) {
      if (l.rfind(head, 0) != 0 || l.size() < head.size() + tail.size() ||
          l.compare(l.size() - tail.size(), tail.size(), tail) != 0) {
        out.push_back("MALFORMED " + l);
        continue;
      }
      out.push_back(l.substr(head.size(), l.size() - head.size() - tail.size()));
    }
    return out;
  }
  std::vector<std::string> reports() const { return reports(folder); }
};

}  // namespace mw::test
