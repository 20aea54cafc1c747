#include "support/error_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/utf8.h"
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

// Characters that a terminal, a log viewer or an editor takes for a line
// break, a command or a change of direction: the C0 and C1 controls and DEL
// (NEL, U+0085, ends a line; CSI, U+009B, starts a terminal's command), the
// line and paragraph separators, and the bidirectional embeddings,
// overrides and isolates, which would show a line in another order than it
// was written.
bool breaksOrReorders(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
         isDirectionControl(c);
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

void ErrorLog::blankControlCharacters(std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character c = utf8CharacterAt(text, at);
    if (c.length == 0 || breaksOrReorders(c.value)) {
      // A byte that is no UTF-8 would make an editor read the file in a
      // single-byte code page, where 0x85 is a line break again.
      out.push_back(' ');
      at += c.length == 0 ? 1 : c.length;
    } else {
      out.append(text, at, c.length);
      at += c.length;
    }
  }
  text = std::move(out);
}

std::string ErrorLog::field(std::string_view text) {
  std::size_t length = text.size();
  if (length > kFieldLimit) {
    // text[cut] is the first byte left out: a continuation byte there means
    // the cut falls inside a sequence, so it moves back to the sequence's
    // lead byte (a valid sequence has at most three continuation bytes).
    const auto continuation = [&](std::size_t at) {
      return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    length = kFieldLimit;
    std::size_t cut = kFieldLimit;
    while (cut > kFieldLimit - 3 && continuation(cut)) --cut;
    if (!continuation(cut)) length = cut;
  }
  std::string out(text.substr(0, length));
  blankControlCharacters(out);
  return out;
}

std::string ErrorLog::line(const LocalDateTime& t, const std::string& functionName,
                           const std::string& errorString, const std::string& status) {
  return twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second) + " " + " : " +
         field(functionName) + " : " + field(errorString) + " : " + field(statusText(status));
}

std::string ErrorLog::limitLine(const LocalDateTime& time, std::uint64_t dayLimit) {
  return line(time, "WriteLog",
              "This day's log has reached its limit of " + std::to_string(dayLimit) +
                  " bytes: further lines of this day are dropped",
              "1");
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
    stream = fs_.OpenTextFile(path, FileSystem::OpenMode::ForAppending, true);
    const std::string text = line(now, FunctionName, ErrorString, Status);
    const std::string last = limitLine(now, dayLimit_);
    const std::uint64_t lastSize = last.size() + 2;
    const std::uint64_t size = stream->Size();
    const std::uint64_t room = size < dayLimit_ ? dayLimit_ - size : 0;
    // Every line leaves room for the last one after it; once that is written
    // (the file ends with it, whatever its time), the day takes no more.
    const std::string lastTail = last.substr(last.find("  : ")) + "\r\n";
    if (room >= lastSize && stream->Tail(lastTail.size()) != lastTail) {
      stream->WriteLine(room >= text.size() + 2 + lastSize ? text : last);
    }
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
