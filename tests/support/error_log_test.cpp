#include "support/error_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fakes/fake_services.h"
#include "fakes/memory_file_system.h"
#include "platform/stdfs/std_file_system.h"
#include "support/reporter.h"

namespace mw {
namespace {

using test::FakeClock;
using test::MemoryFileSystem;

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
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("mw-log-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir, ec);
  }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir;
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

}  // namespace
}  // namespace mw
