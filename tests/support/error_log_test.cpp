#include "support/error_log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/fake_services.h"
#include "fakes/memory_file_system.h"
#include "harness/editor_lines.h"
#include "harness/log_line.h"
#include "harness/temp_dir.h"
#include "platform/stdfs/std_file_system.h"
#include "support/reporter.h"

namespace mw {
namespace {

using test::FakeClock;
using test::MemoryFileSystem;

constexpr const char* kDayFile = "AppLog_14122024.log";  // FakeClock's day

TEST(ErrorLogLine, ConventionLineHasTwoSpacesBeforeTheFirstColon) {
  const LocalDateTime t{2024, 12, 14, 9, 5, 7};
  EXPECT_EQ(ErrorLog::line(t, "SetContractDetails", "Subscript out of range", "0"),
            "09:05:07  : SetContractDetails : Subscript out of range : Exception");
  EXPECT_EQ(ErrorLog::fileName(t), "AppLog_14122024.log");
  EXPECT_EQ(ErrorLog::fileName({2025, 1, 2, 0, 0, 0}), "AppLog_02012025.log");
}

TEST(ErrorLogLine, StatusTextFollowsItsNumericValue) {
  const struct {
    const char* status;
    const char* written;
  } cases[] = {
      {"0", "Exception"},   {"00", "Exception"},   {" 0 ", "Exception"}, {"0.0", "Exception"},
      {"1", "Information"}, {" 1", "Information"}, {"2", "2"},           {"", ""},
      {"x", "x"},           {"0x", "0x"},          {"-1", "-1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorLog::statusText(c.status), c.written) << "status \"" << c.status << "\"";
  }
}

TEST(ErrorLogLine, FieldsAreCutAt1000BytesNeverInsideAUtf8Sequence) {
  const std::string euro = "\xE2\x82\xAC";       // three bytes
  const std::string smile = "\xF0\x9F\x98\x80";  // four bytes
  const auto times = [](const std::string& piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
  };
  const struct {
    std::string text;
    std::size_t kept;
    std::string written = {};  // when not the bytes kept
  } cases[] = {
      {std::string(1000, 'a'), 1000},
      {std::string(1001, 'a'), 1000},
      {std::string(7 * 1024 * 1024, 'a'), 1000},
      {times(euro, 400), 999},               // the limit would keep one byte of a sequence
      {"a" + times(euro, 400), 1000},        // a sequence starts exactly at the limit
      {"aa" + times(euro, 400), 998},        // the limit would keep two bytes of one
      {std::string(997, 'a') + smile, 997},  // three continuation bytes to step back over
      // No sequence at all: cut where the limit is, and every stray byte a blank.
      {std::string(1200, '\x80'), 1000, std::string(1000, ' ')},
  };
  for (const auto& c : cases) {
    const std::string f = ErrorLog::field(c.text);
    EXPECT_EQ(f.size(), c.kept) << c.text.substr(0, 8) << "... (" << c.text.size() << " bytes)";
    EXPECT_EQ(f, c.written.empty() ? c.text.substr(0, c.kept) : c.written);
  }
  EXPECT_EQ(ErrorLog::kFieldLimit, 1000u);
}

TEST(ErrorLogLine, EveryFieldIsCutSoThatALineIsBounded) {
  const std::string big(5000, 'x');
  const std::string l = ErrorLog::line({2024, 12, 14, 9, 5, 7}, big, big, big);
  EXPECT_EQ(l.size(), ErrorLog::kMaxLineLength);
  const auto parsed = test::parseLogLine(l);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->name, std::string(1000, 'x'));
  EXPECT_EQ(parsed->description, std::string(1000, 'x'));
  EXPECT_EQ(parsed->status, std::string(1000, 'x'));
}

TEST(ErrorLogLine, DayLimitIs16MiBUnlessGivenOtherwise) {
  MemoryFileSystem fs;
  FakeClock clock;
  EXPECT_EQ(ErrorLog::kDayLimit, 16u * 1024 * 1024);
  EXPECT_EQ(ErrorLog(fs, clock).dayLimit(), 16u * 1024 * 1024);
  EXPECT_EQ(ErrorLog(fs, clock, 300).dayLimit(), 300u);
  EXPECT_EQ(ErrorLog::limitLine(clock.time, 300),
            "09:05:07  : WriteLog : This day's log has reached its limit of 300 bytes: further "
            "lines of this day are dropped : Information");
}

class ErrorLogTest : public ::testing::Test {
 protected:
  MemoryFileSystem fs;
  FakeClock clock;
  ErrorLog log{fs, clock};
};

TEST_F(ErrorLogTest, FirstLineOfADayCreatesTheFileLaterLinesAppend) {
  fs.folders.insert("/logs");
  log.WriteLog("/logs", "GetConnectionStatus", "Timeout was reached", "0");
  clock.time.second = 9;
  log.WriteLog("/logs", "Config File not found: MWConfig.xml", "ERROR: ", "");
  EXPECT_EQ(fs.files.at("/logs/AppLog_14122024.log"),
            "09:05:07  : GetConnectionStatus : Timeout was reached : Exception\r\n"
            "09:05:09  : Config File not found: MWConfig.xml : ERROR:  : \r\n");
  clock.time.day = 15;
  log.WriteLog("/logs", "MouseUp", "Overflow", "1");
  EXPECT_EQ(fs.files.at("/logs/AppLog_15122024.log"),
            "09:05:09  : MouseUp : Overflow : Information\r\n");
  EXPECT_EQ(fs.openStreams, 0);
}

TEST_F(ErrorLogTest, ControlCharactersOfEveryFieldBecomeBlanks) {
  using namespace std::string_literals;
  const struct {
    std::string name, description, status, written;
  } cases[] = {
      // A terminal's escape sequence from a configuration value.
      {"ReadConfigFile", "bad \x1b]0;pwned\x07\x1b[2J value", "0",
       "ReadConfigFile : bad  ]0;pwned  [2J value : Exception"},
      {"Get\tData\x7f", "a\0b\x01\x1f"s, "\x0b", "Get Data  : a b   :  "},
      {"A", "line\r\nbreaks\rand\nmore", "St\x1b", "A : line  breaks and more : St "},
      // Text beyond ASCII is left alone.
      {"A",
       "Fehler: \xC3\x9C"
       "berlauf \xE2\x82\xB9",
       "1",
       "A : Fehler: \xC3\x9C"
       "berlauf \xE2\x82\xB9 : Information"},
      // C1 controls: NEL ends a line in editors, CSI starts a terminal's command.
      {"Next\xC2\x85Line",
       "a\xC2\x9B"
       "2J b\xC2\x80\xC2\x9F",
       "\xC2\x85", "Next Line : a 2J b   :  "},
      // The line and paragraph separators.
      {"A", "one\xE2\x80\xA8two\xE2\x80\xA9three", "0", "A : one two three : Exception"},
      // Every bidirectional embedding, override and isolate, which would show
      // the line in another order: U+202A to U+202E, U+2066 to U+2069.
      {"A",
       "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE"
       "cba\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
       "0", "A :      cba     : Exception"},
      // Their neighbours are ordinary text: no-break space, U+2027, U+202F,
      // U+2065, U+206A, and the marks U+200E and U+200F.
      {"A", "\xC2\xA0\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xE2\x80\x8E\xE2\x80\x8F", "0",
       "A : \xC2\xA0\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xE2\x80\x8E\xE2\x80\x8F : "
       "Exception"},
      // Bytes that are no UTF-8, one blank each: a lone 0x85 (NEL in Latin-1),
      // an overlong NUL, a surrogate, a code point above U+10FFFF, a sequence
      // cut short at the end.
      {"A", "x\x85y \xC0\x80 \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82", "0",
       std::string("A : x y").append(1 + 2 + 1 + 3 + 1 + 4 + 1 + 2, ' ').append(" : Exception")},
  };
  fs.folders.insert("/logs");
  std::string expected;
  for (const auto& c : cases) {
    log.WriteLog("/logs", c.name, c.description, c.status);
    expected += "09:05:07  : " + c.written + "\r\n";
  }
  EXPECT_EQ(fs.files.at("/logs/AppLog_14122024.log"), expected);
}

TEST_F(ErrorLogTest, DayStopsAtItsLimitWithOneLastLine) {
  fs.folders.insert("/logs");
  ErrorLog capped(fs, clock, 300);
  const std::string last = ErrorLog::limitLine(clock.time, 300) + "\r\n";
  capped.WriteLog("/logs", "A", "b", "0");
  // Too long to leave room for the last line: the last line instead.
  capped.WriteLog("/logs", "A", std::string(150, 'x'), "0");
  // Short enough to fit, but the day has ended; also after a restart.
  capped.WriteLog("/logs", "A", "b", "0");
  clock.time.second = 30;
  ErrorLog(fs, clock, 300).WriteLog("/logs", "A", "b", "0");
  const std::string& text = fs.files.at("/logs/AppLog_14122024.log");
  EXPECT_EQ(text, "09:05:07  : A : b : Exception\r\n" + last);
  EXPECT_LE(text.size(), 300u);

  clock.time.day = 15;  // a new day, a new file
  capped.WriteLog("/logs", "A", "b", "0");
  EXPECT_EQ(fs.files.at("/logs/AppLog_15122024.log"), "09:05:30  : A : b : Exception\r\n");
}

TEST_F(ErrorLogTest, MidnightLineGoesIntoTheFileOfItsOwnTime) {
  // One reading of the clock names the file and stamps the line.
  fs.folders.insert("/logs");
  clock.time = {2024, 12, 15, 0, 0, 0};
  log.WriteLog("/logs", "timerZelora_Timer", "x", "0");
  ASSERT_EQ(fs.files.count("/logs/AppLog_15122024.log"), 1u);
  EXPECT_EQ(fs.files.count("/logs/AppLog_14122024.log"), 0u);
}

TEST_F(ErrorLogTest, MissingFolderIsCreatedOneLevelOnly) {
  log.WriteLog("/new", "A", "b", "0");
  EXPECT_TRUE(fs.FolderExists("/new"));
  EXPECT_EQ(fs.files.count("/new/AppLog_14122024.log"), 1u);

  log.WriteLog("/missing/deeper", "A", "b", "0");
  EXPECT_FALSE(fs.FolderExists("/missing/deeper"));
  EXPECT_EQ(fs.files.size(), 1u);
}

TEST_F(ErrorLogTest, FailuresAreSwallowedAndTheStreamIsClosed) {
  fs.folders.insert("/logs");
  log.WriteLog("", "DeleteStartUpFolderFiles", "lost before the folder is known", "0");
  EXPECT_TRUE(fs.files.empty());

  fs.failWrite = true;
  log.WriteLog("/logs", "A", "b", "0");
  EXPECT_EQ(fs.openStreams, 0);
  fs.failWrite = false;
  fs.failOpen = true;
  log.WriteLog("/logs", "A", "b", "0");
  EXPECT_EQ(fs.openStreams, 0);
}

TEST_F(ErrorLogTest, ReporterWritesToTheFolderItIsBoundToWhenItWrites) {
  std::string folder;
  Reporter report(log, folder);
  report("OnConnection", "lost");
  EXPECT_TRUE(fs.files.empty());
  fs.folders.insert("/logs");
  folder = "/logs";
  EXPECT_FALSE(trapped(report, "OnConnectionErr", [] { throw Failure("Invalid picture"); }));
  EXPECT_TRUE(trapped(report, "OnConnection", [] {}));
  EXPECT_EQ(fs.files.at("/logs/AppLog_14122024.log"),
            "09:05:07  : OnConnectionErr : Invalid picture : Exception\r\n");
}

TEST_F(ErrorLogTest, TrappedFailureIsOneLineWhateverItsDescriptionHolds) {
  fs.folders.insert("/logs");
  const std::string folder = "/logs";
  Reporter report(log, folder);
  EXPECT_FALSE(trapped(report, "GetConnectionStatus", [] { throw Failure("a\r\nb\nc\rd"); }));
  EXPECT_FALSE(trapped(report, "SetFooterDetails", [] { throw 7; }));
  EXPECT_EQ(fs.files.at("/logs/AppLog_14122024.log"),
            "09:05:07  : GetConnectionStatus : a  b c d : Exception\r\n"
            "09:05:07  : SetFooterDetails : Unknown failure : Exception\r\n");
}

// The real file system: a temporary folder, CR LF lines, UTF-8 text.
class ErrorLogOnDisk : public ::testing::Test {
 protected:
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Every line of a log text, each checked to be whole and of the log's format.
  static std::vector<std::string> wholeLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos;
         end = text.find("\r\n", start)) {
      lines.push_back(text.substr(start, end - start));
      EXPECT_TRUE(test::parseLogLine(lines.back())) << lines.back();
      start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "a part line at the end: " << text.substr(start);
    return lines;
  }
  test::TempDir temp;
  const std::filesystem::path& dir = temp.path();
  StdFileSystem fs;
  FakeClock clock;
  ErrorLog log{fs, clock};
};

TEST_F(ErrorLogOnDisk, WritesAndAppendsCrLfLinesWithOneSeparatorAdded) {
  // A folder text that already ends with a separator still gets one added.
  log.WriteLog(dir.string() + "/", "GetZeloraUrlData", "Fehler: Überlauf", "0");
  log.WriteLog(dir.string(), "SetFooterDetails", "b", "2");
  EXPECT_EQ(read(dir / "AppLog_14122024.log"),
            "09:05:07  : GetZeloraUrlData : Fehler: Überlauf : Exception\r\n"
            "09:05:07  : SetFooterDetails : b : 2\r\n");
}

// Whatever a server's reason phrase or a configuration value holds, a text
// editor shows one line per report: as many as the file has CR LFs.
TEST_F(ErrorLogOnDisk, AnEditorCountsOneLinePerReportWhateverTheFieldsHold) {
  const std::string texts[] = {
      "LF\nCR\rCRLF\r\nVT\vFF\fFS\x1cGS\x1dRS\x1e",
      "NEL\xC2\x85"
      "CSI\xC2\x9B"
      "2J",
      "LS\xE2\x80\xA8PS\xE2\x80\xA9",
      "RLO\xE2\x80\xAEtxt.exe\xE2\x80\xAC PDI\xE2\x81\xA9",
      "Latin-1 NEL \x85 and a broken \xE2\x80 sequence",
      std::string(3000, '\x85'),
      "HTTP 503 Service\xC2\x85Unavailable",
  };
  std::size_t reports = 0;
  for (const std::string& text : texts) {
    log.WriteLog(dir.string(), text, text, text);
    ++reports;
  }
  const auto file = dir / kDayFile;
  const std::string written = read(file);
  EXPECT_EQ(wholeLines(written).size(), reports);
  EXPECT_EQ(test::crlfCount(written), reports);
  EXPECT_EQ(test::editorLineCount(file), std::optional<std::size_t>(reports));
}

TEST_F(ErrorLogOnDisk, CreatesTheLastLevelOfTheFolder) {
  log.WriteLog((dir / "logs").string(), "A", "b", "0");
  EXPECT_TRUE(std::filesystem::exists(dir / "logs" / "AppLog_14122024.log"));
  log.WriteLog((dir / "x" / "y").string(), "A", "b", "0");
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

TEST_F(ErrorLogOnDisk, UnwritableLogFileLosesTheLineQuietly) {
  // A folder where the day's file should be cannot be opened, even by root.
  std::filesystem::create_directory(dir / "AppLog_14122024.log");
  log.WriteLog(dir.string(), "A", "b", "0");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "AppLog_14122024.log"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ErrorLogOnDisk, RelativeFolderTextNamesNothing) {
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  log.WriteLog("relative-logs", "A", "b", "0");
  std::filesystem::current_path(cwd);
  EXPECT_FALSE(std::filesystem::exists(dir / "relative-logs"));
}

TEST_F(ErrorLogOnDisk, LogFileThatIsALinkIsRefused) {
  // Planted links: to a file of someone else's, and to a file not there yet.
  const auto target = dir / "target";
  std::ofstream(target, std::ios::binary) << "not the log\n";
  const struct {
    std::filesystem::path to;
    const char* what;
  } cases[] = {{target, "to a file"}, {dir / "nowhere", "dangling"}};
  for (const auto& c : cases) {
    const auto link = dir / kDayFile;
    std::filesystem::create_symlink(c.to, link);
    log.WriteLog(dir.string(), "A", "b", "0");
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.what;
    std::filesystem::remove(link);
  }
  EXPECT_EQ(read(target), "not the log\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
}

TEST_F(ErrorLogOnDisk, FullDiskLeavesOnlyWholeLines) {
  log.WriteLog(dir.string(), "A", "first", "0");
  const auto file = dir / kDayFile;
  const auto before = std::filesystem::file_size(file);
  // The file may grow by half a line only: a size limit in a child process,
  // which would be killed by SIGXFSZ unless it ignores it.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = static_cast<rlim_t>(before + 15);
    const rlimit size{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(2);
    log.WriteLog(dir.string(), "A", "second, longer than what fits", "0");
    _exit(std::filesystem::file_size(file) == before ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the part line was not cut off again";
  log.WriteLog(dir.string(), "A", "third", "0");
  EXPECT_EQ(read(file),
            "09:05:07  : A : first : Exception\r\n"
            "09:05:07  : A : third : Exception\r\n");
}

TEST_F(ErrorLogOnDisk, DayStopsAtItsLimitWithOneLastLine) {
  ErrorLog capped(fs, clock, 4096);
  for (std::size_t i = 0; i < 60; ++i) {
    capped.WriteLog(dir.string(), "Line" + std::to_string(i), std::string(i * 37 % 400, 'd'), "0");
    ASSERT_LE(std::filesystem::file_size(dir / kDayFile), 4096u) << "after line " << i;
  }
  const std::vector<std::string> lines = wholeLines(read(dir / kDayFile));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), ErrorLog::limitLine(clock.time, 4096));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), lines.back()), 1);
  EXPECT_EQ(lines.front(), "09:05:07  : Line0 :  : Exception");
}

TEST_F(ErrorLogOnDisk, DefaultLimitIs16MiB) {
  // A day's file so close to 16 MiB that one more line fits with room for
  // the last line after it, and a second one does not.
  const auto file = dir / kDayFile;
  const std::string line = "09:05:07  : A : b : Exception\r\n";
  const std::string last = ErrorLog::limitLine(clock.time, 16u * 1024 * 1024) + "\r\n";
  const std::uintmax_t start = 16u * 1024 * 1024 - line.size() - last.size() - 10;
  std::ofstream(file, std::ios::binary).close();
  std::filesystem::resize_file(file, start);
  for (int i = 0; i < 3; ++i) log.WriteLog(dir.string(), "A", "b", "0");
  EXPECT_EQ(std::filesystem::file_size(file), start + line.size() + last.size());
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(start));
  std::stringstream end;
  end << in.rdbuf();
  EXPECT_EQ(end.str(), line + last);
}

}  // namespace
}  // namespace mw
