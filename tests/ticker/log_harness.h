#pragma once

#include <string>
#include <vector>

#include "fakes/fake_services.h"
#include "fakes/memory_file_system.h"
#include "support/error_log.h"

namespace mw::test {

// The real log writer over memory files and a stopped clock, so that tests
// can read back the exact lines a failure wrote.
struct LogHarness {
  MemoryFileSystem fs;
  FakeClock clock;  // 14 Dec 2024, 09:05:07
  ErrorLog log{fs, clock};

  // Every line of the day's file in the folder, whole.
  std::vector<std::string> lines(const std::string& folder) const {
    std::vector<std::string> out;
    const auto it = fs.files.find(folder + "/AppLog_14122024.log");
    if (it == fs.files.end()) return out;
    const std::string& text = it->second;
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos;
         end = text.find("\r\n", start)) {
      out.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return out;
  }

  // The lines as "operation : description", after checking the frame every
  // trapped failure gets: time, two blanks, ": " ... " : Exception".
  std::vector<std::string> reports(const std::string& folder) const {
    std::vector<std::string> out;
    const std::string head = "09:05:07  : ";
    const std::string tail = " : Exception";
    for (const std::string& l : lines(folder)) {
      if (l.rfind(head, 0) != 0 || l.size() < head.size() + tail.size() ||
          l.compare(l.size() - tail.size(), tail.size(), tail) != 0) {
        out.push_back("MALFORMED " + l);
        continue;
      }
      out.push_back(l.substr(head.size(), l.size() - head.size() - tail.size()));
    }
    return out;
  }
};

}  // namespace mw::test
