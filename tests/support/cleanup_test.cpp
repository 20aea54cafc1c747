#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_services.h"
#include "fakes/log_capture.h"
#include "fakes/memory_file_system.h"
#include "harness/temp_dir.h"
#include "platform/posix/posix_services.h"
#include "platform/stdfs/std_file_system.h"
#include "support/startup_cleanup.h"

namespace mw {
namespace {

namespace stdfs = std::filesystem;
using test::FakeUserName;
using test::LogCapture;
using test::MemoryFileSystem;
using test::TempDir;

const std::string kAllUsersFolder =
    "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Startup";
const std::string kTesterFolder =
    "C:\\Documents and Settings\\tester\\Start Menu\\Programs\\Startup";
// The current user's folder when the name is empty: two separators in a row.
const std::string kNamelessFolder = "C:\\Documents and Settings\\\\Start Menu\\Programs\\Startup";

void touch(const stdfs::path& file) {
  stdfs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

// The real file system with the Windows folder texts led to real folders,
// recording every call in the order made. Names without a "." are listed
// first, so that a test sees what happens to the files after them.
class MappedFileSystem : public FileSystem {
 public:
  MappedFileSystem(FileSystem& inner, std::vector<std::string>& events)
      : inner_(inner), events_(events) {}

  std::map<std::string, std::string> folders;  // Windows text -> real folder
  std::set<std::string> failDelete;            // file names whose deletion fails

  char separator() const override { return inner_.separator(); }
  bool FolderExists(const std::string& p) const override {
    events_.push_back("exists " + p);
    return inner_.FolderExists(map(p));
  }
  void CreateFolder(const std::string& p) override { inner_.CreateFolder(map(p)); }
  bool FileExists(const std::string& p) const override { return inner_.FileExists(map(p)); }
  std::unique_ptr<TextStream> OpenTextFile(const std::string& p, OpenMode m, bool c) override {
    return inner_.OpenTextFile(map(p), m, c);
  }
  std::vector<std::string> Files(const std::string& folder) const override {
    events_.push_back("list " + folder);
    std::vector<std::string> names = inner_.Files(map(folder));
    std::stable_partition(names.begin(), names.end(),
                          [](const std::string& n) { return n.find('.') == std::string::npos; });
    return names;
  }
  void DeleteFile(const std::string& p, bool force) override {
    events_.push_back("delete " + p);
    if (failDelete.count(p.substr(p.rfind(separator()) + 1)) > 0) {
      throw Failure("Permission denied");
    }
    inner_.DeleteFile(map(p), force);
  }

 private:
  std::string map(const std::string& p) const {
    for (const auto& [from, to] : folders) {
      if (p == from) return to;
      if (p.rfind(from + separator(), 0) == 0) return to + p.substr(from.size());
    }
    return p;
  }

  FileSystem& inner_;
  std::vector<std::string>& events_;
};

// Records when the name is asked for, in the same order as the file system.
class RecordingUserName : public FakeUserName {
 public:
  explicit RecordingUserName(std::vector<std::string>& events) : events_(events) {}
  bool GetUserName(char* buffer, std::uint32_t& size) override {
    events_.push_back("user name");
    return FakeUserName::GetUserName(buffer, size);
  }

 private:
  std::vector<std::string>& events_;
};

// A user name call that fills the whole buffer and leaves no zero in it.
class BrimFullUserName : public UserName {
 public:
  bool GetUserName(char* buffer, std::uint32_t& size) override {
    std::fill_n(buffer, size * kUserNameBytesPerCharacter, 'n');
    return false;
  }
};

// A system that counts a name's characters in UTF-16 units, as Windows does.
class Utf16CountingUserName : public UserName {
 public:
  std::string name;
  std::size_t units = 0;
  bool GetUserName(char* buffer, std::uint32_t& size) override {
    if (units + 1 > size) return false;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    size = static_cast<std::uint32_t>(units + 1);
    return true;
  }
};

class CleanupTest : public ::testing::Test {
 protected:
  CleanupTest() {
    fs.folders[kAllUsersFolder] = allUsers().string();
    fs.folders[kTesterFolder] = tester().string();
  }

  stdfs::path allUsers() const { return tmp.path() / "all"; }
  stdfs::path tester() const { return tmp.path() / "tester"; }

  TempDir tmp;
  std::vector<std::string> events;
  StdFileSystem realFs;
  MappedFileSystem fs{realFs, events};
  RecordingUserName user{events};
  LogCapture logs;
  StartupCleanup cleanup{fs, user, logs.report};
};

TEST_F(CleanupTest, DeletesExactlyTheLogFilesDirectlyInBothFolders) {
  const std::vector<std::string> deleted = {"AppLog_14122024.log", "a.b.log", ".log", "x.log"};
  const std::vector<std::string> kept = {"NOTES.LOG", "Notes.Log", "trace.log.old", "name.",
                                         "README",    "sub/y.log", "old.log/z.log"};
  for (const stdfs::path& folder : {allUsers(), tester()}) {
    for (const auto& n : deleted) touch(folder / n);
    for (const auto& n : kept) touch(folder / n);
    stdfs::permissions(folder / "x.log", stdfs::perms::owner_read);  // read-only goes too
  }

  cleanup.DeleteStartUpFolderFiles();

  for (const stdfs::path& folder : {allUsers(), tester()}) {
    for (const auto& n : deleted) EXPECT_FALSE(stdfs::exists(folder / n)) << folder / n;
    for (const auto& n : kept) EXPECT_TRUE(stdfs::exists(folder / n)) << folder / n;
  }
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(CleanupTest, AllUsersFolderIsDoneBeforeTheNameIsAskedFor) {
  touch(allUsers() / "a.log");
  touch(tester() / "b.log");

  cleanup.DeleteStartUpFolderFiles();

  const char sep = realFs.separator();
  EXPECT_EQ(events,
            (std::vector<std::string>{"exists " + kAllUsersFolder, "list " + kAllUsersFolder,
                                      "delete " + kAllUsersFolder + sep + "a.log", "user name",
                                      "exists " + kTesterFolder, "list " + kTesterFolder,
                                      "delete " + kTesterFolder + sep + "b.log"}));
  EXPECT_FALSE(stdfs::exists(allUsers() / "a.log"));
  EXPECT_FALSE(stdfs::exists(tester() / "b.log"));
}

TEST_F(CleanupTest, MissingFoldersAreSkippedSilently) {
  touch(tester() / "b.log");  // the all users' folder does not exist
  cleanup.DeleteStartUpFolderFiles();
  EXPECT_FALSE(stdfs::exists(tester() / "b.log"));

  stdfs::remove_all(tester());
  events.clear();
  cleanup.DeleteStartUpFolderFiles();
  EXPECT_EQ(events, (std::vector<std::string>{"exists " + kAllUsersFolder, "user name",
                                              "exists " + kTesterFolder}));
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(CleanupTest, AFailureEndsTheWholeCleanUp) {
  touch(allUsers() / "a.log");
  touch(tester() / "b.log");
  fs.failDelete.insert("a.log");

  cleanup.DeleteStartUpFolderFiles();

  EXPECT_TRUE(stdfs::exists(tester() / "b.log"));
  EXPECT_EQ(std::count(events.begin(), events.end(), "user name"), 0)
      << "the current user's folder is not visited";
  EXPECT_EQ(logs.lines(),
            std::vector<std::string>{
                "09:05:07  : DeleteStartUpFolderFiles : Permission denied : Exception"});
}

TEST_F(CleanupTest, UserNameFitsIn24Characters) {
  const std::string name24(24, 'u');
  const std::string name25(25, 'v');
  const stdfs::path named = tmp.path() / "named";
  const stdfs::path nameless = tmp.path() / "nameless";
  fs.folders["C:\\Documents and Settings\\" + name24 + "\\Start Menu\\Programs\\Startup"] =
      named.string();
  fs.folders[kNamelessFolder] = nameless.string();

  user.name = name24;
  EXPECT_EQ(cleanup.localUserName(), name24);

  // A longer name does not fit; the call leaves the buffer empty.
  user.name = name25;
  EXPECT_EQ(cleanup.localUserName(), "");
  EXPECT_TRUE(logs.lines().empty());

  // The clean-up then goes on with the folder of the empty name.
  touch(named / "a.log");
  touch(nameless / "b.log");
  cleanup.DeleteStartUpFolderFiles();
  EXPECT_TRUE(stdfs::exists(named / "a.log"));
  EXPECT_FALSE(stdfs::exists(nameless / "b.log"));

  // A buffer filled to its end without a terminating zero is a failure.
  BrimFullUserName brimFull;
  StartupCleanup brimCleanup{fs, brimFull, logs.report};
  EXPECT_EQ(brimCleanup.localUserName(), "");
  EXPECT_EQ(logs.lines(), std::vector<std::string>{
                              "09:05:07  : localUserName : The user name fills the whole buffer "
                              "without an end : Exception"});
}

// The buffer holds 25 characters as the system counts them, in UTF-8: a
// name of 24 characters fits whatever its letters, one of 25 does not.
TEST_F(CleanupTest, A24CharacterNameFitsWhateverItsLettersTakeInUtf8) {
  const auto repeat = [](const char* letter, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += letter;
    return text;
  };
  const struct {
    std::string name;
    std::size_t units;  // as Windows counts them
    bool fits;
  } cases[] = {
      {repeat("\xC3\xA9", 24), 24, true},          // e-acute: 48 bytes
      {repeat("\xE0\xA4\x85", 24), 24, true},      // a Devanagari letter: 72 bytes
      {repeat("\xF0\x9D\x92\x9C", 12), 24, true},  // outside the BMP: two units each
      {repeat("\xC3\xA9", 25), 25, false},        {repeat("\xF0\x9D\x92\x9C", 13), 26, false},
  };
  for (const auto& c : cases) {
    Utf16CountingUserName windowsUser;
    windowsUser.name = c.name;
    windowsUser.units = c.units;
    StartupCleanup counted{fs, windowsUser, logs.report};
    EXPECT_EQ(counted.localUserName(), c.fits ? c.name : "") << c.units << " units";
  }
  EXPECT_TRUE(logs.lines().empty());
}

TEST(CleanupRealUserName, NameComesFromTheSystem) {
  LogCapture logs;
  MemoryFileSystem fs;
  PosixUserName user;
  StartupCleanup cleanup{fs, user, logs.report};

  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  const std::string expected = std::string(pw->pw_name).size() <= 24 ? pw->pw_name : "";
  EXPECT_EQ(cleanup.localUserName(), expected);
}

// Restores the current folder when the test ends.
class CurrentFolder {
 public:
  explicit CurrentFolder(const stdfs::path& to) : previous_(stdfs::current_path()) {
    stdfs::current_path(to);
  }
  ~CurrentFolder() {
    std::error_code ec;
    stdfs::current_path(previous_, ec);
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  stdfs::path previous_;
};

// Where the Windows folder texts name nothing, they must not be taken as
// folders under the current one.
TEST(CleanupDriveLetter, WindowsFolderTextsNeverResolveUnderTheCurrentFolder) {
  TempDir tmp;
  const stdfs::path allUsers = tmp.path() / kAllUsersFolder;
  const stdfs::path tester = tmp.path() / kTesterFolder;
  touch(allUsers / "x.log");
  touch(tester / "y.log");
  ASSERT_TRUE(stdfs::is_directory(allUsers)) << "one folder whose name holds the backslashes";

  LogCapture logs;
  StdFileSystem realFs;
  FakeUserName user;  // "tester"
  StartupCleanup cleanup{realFs, user, logs.report};
  {
    CurrentFolder here(tmp.path());
    cleanup.DeleteStartUpFolderFiles();
  }

  EXPECT_TRUE(stdfs::exists(allUsers / "x.log"));
  EXPECT_TRUE(stdfs::exists(tester / "y.log"));
  EXPECT_TRUE(logs.fs.files.empty()) << "skipped as missing, not failed";
}

}  // namespace
}  // namespace mw
