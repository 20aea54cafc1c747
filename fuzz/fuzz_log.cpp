// The application log: the input holds up to five parts (see
// fuzz_support.h): the folder, the function name, the error text, the status
// and "open", "write" or "full" for a file system that fails there. The line
// goes through WriteLog on memory files, through the error report, once more
// into a real file in a temporary folder, and again and again into a day's
// file with a small limit. Every line is UTF-8 with no control character but
// its CR LF, no line separator and no change of direction, and no field
// longer than 1,000 bytes.

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fakes/fake_services.h"
#include "fakes/log_capture.h"
#include "fakes/memory_file_system.h"
#include "fuzz_support.h"
#include "platform/failure.h"
#include "platform/stdfs/std_file_system.h"
#include "support/error_log.h"
#include "support/reporter.h"

namespace {

constexpr const char* kDayFile = "AppLog_14122024.log";  // FakeClock's day
constexpr const char* kTime = "09:05:07  : ";            // and time

std::string part(const std::vector<std::string>& in, std::size_t i, const char* otherwise) {
  return i < in.size() ? in[i] : std::string(otherwise);
}

// A temporary folder for the real files, removed when the run ends. Held on
// the heap: the handler that removes it runs after static destructors.
const std::string& realFolder() {
  static const std::string* const folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mw-fuzz-log-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    auto* made = new std::string(pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(realFolder(), ignored);
    });
    return made;
  }();
  return *folder;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A text with every character blanked that an editor or terminal would take
// for a line break, a command or a change of direction, and every byte that
// is not well-formed UTF-8. Decoded here by value ranges, not as the log does.
std::string blanked(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80       ? 1
                               : lead >> 5 == 6  ? 2
                               : lead >> 4 == 14 ? 3
                               : lead >> 3 == 30 ? 4
                                                 : 0;
    char32_t value = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & (0x7F >> length);
    bool whole = length > 0 && at + length <= text.size();
    for (std::size_t i = 1; whole && i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      whole = next >> 6 == 2;
      value = value << 6 | (next & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    whole = whole && value >= kLeast[length] && value <= 0x10FFFF &&
            !(value >= 0xD800 && value <= 0xDFFF);
    const bool shown = whole && value >= 0x20 && !(value >= 0x7F && value <= 0x9F) &&
                       value != 0x2028 && value != 0x2029 &&
                       !(value >= 0x202A && value <= 0x202E) &&
                       !(value >= 0x2066 && value <= 0x2069);
    if (shown) {
      out.append(text, at, length);
    } else {
      out.push_back(' ');
    }
    at += whole ? length : 1;
  }
  return out;
}

// A text as a field of a line: at most 1,000 bytes, ending before the first
// byte of a UTF-8 sequence that would not fit whole (unless no such byte is
// within three of the limit), then blanked.
std::string expectedField(std::string text) {
  if (text.size() > 1000) {
    std::size_t end = 1000;
    for (std::size_t back = 0; back <= 3; ++back) {
      if ((static_cast<unsigned char>(text[1000 - back]) & 0xC0) != 0x80) {
        end = 1000 - back;
        break;
      }
    }
    text.resize(end);
  }
  return blanked(text);
}

// The status word for statuses whose meaning is beyond doubt.
std::string expectedStatus(const std::string& status, const std::string& written) {
  if (status == "0" || status == "00" || status == " 0 " || status == "0.0") return "Exception";
  if (status == "1" || status == "1.0") return "Information";
  if (status.find_first_of("0123456789") == std::string::npos) return expectedField(status);
  // A number the program reads its own way: one of the three possible texts.
  return written == "Exception" || written == "Information" ? written : expectedField(status);
}

// A whole line as it may stand in the file: no control character but the
// CR LF that ends it, and no longer than three full fields allow.
void requireCleanLine(const std::string& line) {
  MW_FUZZ_REQUIRE(mw::fuzz::endsWith(line, "\r\n"), line);
  MW_FUZZ_REQUIRE(line.size() <= mw::ErrorLog::kMaxLineLength + 2, line);
  const std::string text = line.substr(0, line.size() - 2);
  MW_FUZZ_REQUIRE(blanked(text) == text, line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> in = mw::fuzz::parts(mw::fuzz::asText(data, size));
  const std::string failAt = part(in, 4, "");
  // A full disk is the one holding the day's file written so far: a line for
  // a new file elsewhere could fit under the same size limit.
  const std::string folder = failAt == "full" ? "/logs" : part(in, 0, "/logs");
  const std::string name = part(in, 1, "GetConnectionStatus");
  const std::string error = part(in, 2, "Couldn't connect to server");
  const std::string status = part(in, 3, "0");

  mw::test::MemoryFileSystem fs;
  fs.folders.insert("/logs");
  fs.files["/logs/" + std::string(kDayFile)] = std::string(kTime) + "earlier line\r\n";
  fs.failOpen = failAt == "open";
  fs.failWrite = failAt == "write";
  if (failAt == "full") fs.fileSizeLimit = fs.files.begin()->second.size() + 10;
  const std::map<std::string, std::string> earlierFiles = fs.files;
  mw::test::FakeClock clock;
  mw::ErrorLog log(fs, clock);

  const std::size_t cut = folder.find_last_of('/');
  const bool folderUsable =
      fs.FolderExists(folder) || (!folder.empty() && cut != std::string::npos &&
                                  fs.FolderExists(cut == 0 ? "/" : folder.substr(0, cut)));
  const std::string path = folder + "/" + kDayFile;
  const std::string earlier = fs.FileExists(path) ? fs.files[path] : std::string();

  log.WriteLog(folder, name, error, status);

  MW_FUZZ_REQUIRE(fs.openStreams == 0, "the file is closed on every path");
  const bool written = folderUsable && failAt != "open" && failAt != "write" && failAt != "full";
  if (!written) {
    // Nothing written anywhere; at most the folder was created.
    MW_FUZZ_REQUIRE(fs.files.size() - earlierFiles.size() <= 1, folder);
    for (const auto& [file, text] : fs.files)
      MW_FUZZ_REQUIRE(text.empty() || earlierFiles.count(file) > 0, file);
  } else {
    const std::string& text = fs.files[path];
    const std::string head =
        std::string(kTime) + expectedField(name) + " : " + expectedField(error) + " : ";
    MW_FUZZ_REQUIRE(mw::fuzz::startsWith(text, earlier), "earlier lines are never touched");
    const std::string line = text.substr(earlier.size());
    MW_FUZZ_REQUIRE(mw::fuzz::startsWith(line, head) && mw::fuzz::endsWith(line, "\r\n"), line);
    requireCleanLine(line);
    const std::string statusWritten = line.substr(head.size(), line.size() - head.size() - 2);
    MW_FUZZ_REQUIRE(statusWritten == expectedStatus(status, statusWritten), statusWritten);
    std::size_t files = 0;
    for (const auto& [file, content] : fs.files) files += earlierFiles.count(file) == 0 ? 1 : 0;
    MW_FUZZ_REQUIRE(files <= 1, "one new file at most");

    // The same line through the real file system.
    mw::StdFileSystem realFs;
    mw::ErrorLog realLog(realFs, clock);
    realLog.WriteLog(realFolder(), name, error, status);
    const std::string realPath = realFolder() + "/" + kDayFile;
    MW_FUZZ_REQUIRE(readFile(realPath) == line, readFile(realPath));
    std::filesystem::remove(realPath);
  }

  // The error report: whatever the description, one line under the
  // operation's name in the log folder, and the body ends there.
  mw::test::LogCapture logs;
  // The description is the failure's what(), a C string.
  // describe() blanks it whole before the log cuts it.
  const std::string description = expectedField(blanked(error.substr(0, error.find('\0'))));
  const bool completed = mw::trapped(logs.report, name, [&] { throw mw::Failure(error); });
  MW_FUZZ_REQUIRE(!completed, name);
  MW_FUZZ_REQUIRE(
      mw::test::dayLogText(logs.fs, logs.folder) ==
          std::string(kTime) + expectedField(name) + " : " + description + " : Exception\r\n",
      mw::test::dayLogText(logs.fs, logs.folder));
  const bool unknown = mw::trapped(logs.report, name, [] { throw 42; });
  MW_FUZZ_REQUIRE(!unknown && mw::fuzz::endsWith(mw::test::dayLogText(logs.fs, logs.folder),
                                                 " : " + expectedField(name) +
                                                     " : Unknown failure : Exception\r\n"),
                  name);

  // A day's file with a small limit: written to until it takes no more, it
  // holds whole lines within the limit, the last of them saying so, once.
  constexpr std::uint64_t kLimit = 4096;
  mw::test::MemoryFileSystem capped;
  capped.folders.insert("/logs");
  mw::ErrorLog cappedLog(capped, clock, kLimit);
  const std::string lastLine = mw::ErrorLog::limitLine(clock.now(), kLimit) + "\r\n";
  std::string& day = capped.files["/logs/" + std::string(kDayFile)];
  // Earlier lines fill the file to within a few of this line's length from
  // the limit, so that a few writes reach it.
  const std::size_t length = mw::ErrorLog::line(clock.now(), name, error, status).size() + 2;
  const std::size_t fill = kLimit - std::min<std::size_t>(kLimit, 3 * length + lastLine.size());
  for (const std::size_t filler : {1002u, 102u, 42u}) {
    const std::string fillerLine =
        std::string(kTime) + "Earlier : " + std::string(filler - 36, 'e') + " : Exception\r\n";
    while (day.size() + filler <= fill) day += fillerLine;
  }
  for (int i = 0; i < 30 && !mw::fuzz::endsWith(day, lastLine); ++i) {
    cappedLog.WriteLog("/logs", name, error, status);
  }
  const std::string full = day;
  cappedLog.WriteLog("/logs", name, error, status);
  MW_FUZZ_REQUIRE(day == full, "nothing after the last line");
  MW_FUZZ_REQUIRE(day.size() <= kLimit, std::to_string(day.size()));
  std::size_t lastLines = 0;
  for (const std::string& l : mw::fuzz::logLines(day)) {
    requireCleanLine(l + "\r\n");
    lastLines += l + "\r\n" == lastLine ? 1 : 0;
  }
  MW_FUZZ_REQUIRE(lastLines == 1 && mw::fuzz::endsWith(day, lastLine), day);
  return 0;
}
