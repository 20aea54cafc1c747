#include "support/error_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "support/text.h"

namespace mw {

namespace {

std::string twoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// The standard text-to-number reading: blanks around the number allowed,
// anything else makes the text no number at all.
bool numericValue(const std::string& text, double& value) {
  const std::string t = trimBlanks(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtod(t.c_str(), &end);
  return errno == 0 && end == t.c_str() + t.size();
}

}  // namespace

std::string ErrorLog::fileName(const LocalDateTime& d) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", d.year);
  return "AppLog_" + twoDigits(d.day) + twoDigits(d.month) + year + ".log";
}

std::string ErrorLog::statusText(const std::string& status) {
  double v = 0;
  if (numericValue(status, v)) {
    if (v == 0.0) return "Exception";
    if (v == 1.0) return "Information";
  }
  return status;
}

std::string ErrorLog::line(const LocalDateTime& t, const std::string& functionName,
                           const std::string& errorString, const std::string& status) {
  return twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second) + " " + " : " +
         functionName + " : " + errorString + " : " + statusText(status);
}

void ErrorLog::WriteLog(const std::string& FilePath, const std::string& FunctionName,
                        const std::string& ErrorString, const std::string& Status) noexcept {
  std::unique_ptr<TextStream> stream;
  try {
    // One reading of the clock for the file and the line, so that a line
    // written at midnight never lands in the previous day's file.
    const LocalDateTime now = clock_.now();
    const std::string path = FilePath + fs_.separator() + fileName(now);
    if (!fs_.FolderExists(FilePath)) fs_.CreateFolder(FilePath);
    stream = fs_.FileExists(path)
                 ? fs_.OpenTextFile(path, FileSystem::OpenMode::ForAppending, false)
                 : fs_.OpenTextFile(path, FileSystem::OpenMode::ForWriting, true);
    stream->WriteLine(line(now, FunctionName, ErrorString, Status));
    stream->Close();
  } catch (...) {
    if (stream) {
      try {
        stream->Close();
      } catch (...) {
      }
    }
  }
}

}  // namespace mw
