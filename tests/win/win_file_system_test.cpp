// The Win32 file system binding on a real folder: which paths name
// anything, whole CRLF lines appended, the folder's files, deletion of a
// read-only file, and a link that is never followed. The error log runs over
// it as the program runs it.
#include "platform/win32/system/win_file_system.h"

#include "platform/win32/support/windows_api.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fakes/fake_services.h"
#include "platform/failure.h"
#include "support/error_log.h"

namespace mw {
namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class WinFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          (L"mw-fs-" + std::to_wstring(GetCurrentProcessId()) + L"-\u00fcber \u20b9");
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  fs::path dir;
  WinFileSystem files;
};

// Only absolute paths name anything: a relative one never resolves under the
// current folder or drive, whatever is there.
TEST_F(WinFileSystemTest, OnlyAbsolutePathsNameAnything) {
  fs::create_directory(dir / "here");
  std::ofstream(dir / "file.txt") << "x";
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  const std::string drive = utf8(dir).substr(0, 2);  // "C:"
  for (const std::string& relative : {std::string("here"), std::string(".\\here"), drive + "here",
                                      std::string(""), "\\" + utf8(dir.relative_path() / "here")}) {
    SCOPED_TRACE(relative);
    EXPECT_FALSE(files.FolderExists(relative));
    EXPECT_FALSE(files.FileExists(relative + "\\..\\file.txt"));
    EXPECT_THROW(files.CreateFolder(relative + "-new"), Failure);
    EXPECT_THROW(
        files.OpenTextFile(relative + "-log.txt", FileSystem::OpenMode::ForAppending, true),
        Failure);
  }
  fs::current_path(cwd);
  EXPECT_FALSE(fs::exists(dir / "here-new"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);

  EXPECT_TRUE(files.FolderExists(utf8(dir / "here")));
  EXPECT_TRUE(files.FolderExists(utf8(dir / "here") + "\\"));
  EXPECT_TRUE(files.FolderExists(utf8(dir / "here").replace(2, 1, "/")));
  EXPECT_FALSE(files.FileExists(utf8(dir / "here")));
  EXPECT_TRUE(files.FileExists(utf8(dir / "file.txt")));
  EXPECT_FALSE(files.FolderExists(utf8(dir / "file.txt")));
  EXPECT_EQ(files.separator(), '\\');
}

TEST_F(WinFileSystemTest, CreatesTheLastLevelOnlyAndOnce) {
  files.CreateFolder(utf8(dir / "logs"));
  EXPECT_TRUE(fs::is_directory(dir / "logs"));
  EXPECT_THROW(files.CreateFolder(utf8(dir / "logs")), Failure);
  try {
    files.CreateFolder(utf8(dir / "a" / "b"));
    ADD_FAILURE() << "two levels were made";
  } catch (const Failure& f) {
    EXPECT_EQ(std::string(f.what()).rfind("Path not found: \"" + utf8(dir / "a" / "b") + "\"", 0),
              0u)
        << f.what();
  }
  EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST_F(WinFileSystemTest, AppendsWholeCrLfLinesAndReadsTheTail) {
  const std::string path = utf8(dir / "AppLog.log");
  EXPECT_THROW(files.OpenTextFile(path, FileSystem::OpenMode::ForAppending, false), Failure);
  {
    auto log = files.OpenTextFile(path, FileSystem::OpenMode::ForAppending, true);
    log->WriteLine("first \u00fc");
    log->WriteLine("second");
    EXPECT_EQ(log->Size(), 18u);
    EXPECT_EQ(log->Tail(8), "second\r\n");
    EXPECT_EQ(log->Tail(100), "first \u00fc\r\nsecond\r\n");
    log->Close();
    EXPECT_THROW(log->WriteLine("after"), Failure);
  }
  // Appending again goes on at the end; for writing starts the file anew.
  files.OpenTextFile(path, FileSystem::OpenMode::ForAppending, false)->WriteLine("third");
  EXPECT_EQ(contents(dir / "AppLog.log"), "first \u00fc\r\nsecond\r\nthird\r\n");
  files.OpenTextFile(path, FileSystem::OpenMode::ForWriting, false)->WriteLine("anew");
  EXPECT_EQ(contents(dir / "AppLog.log"), "anew\r\n");
  // A folder is not a text file.
  fs::create_directory(dir / "folder.log");
  EXPECT_THROW(
      files.OpenTextFile(utf8(dir / "folder.log"), FileSystem::OpenMode::ForAppending, true),
      Failure);
}

TEST_F(WinFileSystemTest, ListsTheFolderFilesByTheirUtf8NamesAndDeletesReadOnlyOnesWhenForced) {
  std::ofstream(dir / L"AppLog_01012026.log") << "x";
  std::ofstream(dir / L"Z\u00fcrich.log") << "x";
  fs::create_directory(dir / "sub");
  std::vector<std::string> names = files.Files(utf8(dir));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"AppLog_01012026.log", "Z\u00fcrich.log"}));
  EXPECT_TRUE(files.Files(utf8(dir / "sub")).empty());
  EXPECT_THROW(files.Files(utf8(dir / "missing")), Failure);

  const fs::path locked = dir / L"Z\u00fcrich.log";
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_THROW(files.DeleteFile(utf8(locked), false), Failure);
  EXPECT_TRUE(fs::exists(locked));
  files.DeleteFile(utf8(locked), true);
  EXPECT_FALSE(fs::exists(locked));
  EXPECT_THROW(files.DeleteFile(utf8(locked), true), Failure);
}

// A log file that is a link is refused, also when it leads nowhere; neither
// the link's target nor a file behind a dangling link is written.
TEST_F(WinFileSystemTest, ALinkIsNeverFollowed) {
  const fs::path target = dir / "target.txt";
  std::ofstream(target, std::ios::binary) << "not the log\n";
  const fs::path link = dir / "AppLog.log";
  const fs::path dangling = dir / "Dangling.log";
  // Without administrator rights Windows makes links only in developer mode;
  // Wine 8 reports success and makes none.
  const DWORD unprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  CreateSymbolicLinkW(link.c_str(), target.c_str(), unprivileged);
  CreateSymbolicLinkW(dangling.c_str(), (dir / "nowhere.txt").c_str(), unprivileged);
  for (const fs::path& path : {link, dangling}) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      GTEST_SKIP() << "this system made no symbolic link here";
    }
  }
  for (const fs::path& path : {link, dangling}) {
    SCOPED_TRACE(utf8(path));
    EXPECT_THROW(files.OpenTextFile(utf8(path), FileSystem::OpenMode::ForAppending, true), Failure);
  }
  EXPECT_EQ(contents(target), "not the log\n");
  EXPECT_FALSE(fs::exists(dir / "nowhere.txt"));
}

// The error log as the program runs it: the day's file in a folder with a
// non-ASCII name, CRLF lines.
TEST_F(WinFileSystemTest, CarriesTheErrorLog) {
  test::FakeClock clock;
  ErrorLog log{files, clock};
  log.WriteLog(utf8(dir), "GetZeloraUrlData", "Fehler: \u00dcberlauf", "0");
  log.WriteLog(utf8(dir) + "\\", "SetFooterDetails", "b", "2");
  EXPECT_EQ(contents(dir / "AppLog_14122024.log"),
            "09:05:07  : GetZeloraUrlData : Fehler: \u00dcberlauf : Exception\r\n"
            "09:05:07  : SetFooterDetails : b : 2\r\n");
}

}  // namespace
}  // namespace mw
