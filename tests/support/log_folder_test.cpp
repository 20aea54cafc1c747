// Where the log may go on POSIX: only into a folder that is the user's own,
// never into a shared one such as the temporary folder.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "harness/temp_dir.h"
#include "platform/posix/posix_services.h"

namespace mw {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back.
class Environment {
 public:
  void set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(LogFolder, NoHomeMeansNoDataFolderRatherThanTheTemporaryOne) {
  Environment env;
  env.set("XDG_DATA_HOME", nullptr);
  env.set("HOME", nullptr);
  EXPECT_EQ(PosixProgramInfo().userDataFolder(), "");
  env.set("HOME", "relative/home");
  env.set("XDG_DATA_HOME", "also-relative");
  EXPECT_EQ(PosixProgramInfo().userDataFolder(), "");
}

TEST(LogFolder, DataFolderMustBeTheUsersOwnAndNoLink) {
  const test::TempDir temp;
  Environment env;
  const fs::path base = temp.path() / "share";
  env.set("XDG_DATA_HOME", base.c_str());
  const fs::path folder = base / "zelora-marketwatch";
  const fs::path elsewhere = temp.path() / "elsewhere";
  fs::create_directories(elsewhere);

  // Missing, in a base of the user's own: the log writer makes it.
  EXPECT_EQ(PosixProgramInfo().userDataFolder(), folder.string());
  // Missing, in a base anyone can write to (even with the sticky bit).
  fs::permissions(base, fs::perms::all | fs::perms::sticky_bit);
  EXPECT_EQ(PosixProgramInfo().userDataFolder(), "");
  // There already, the user's own: fine even in a shared base.
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(PosixProgramInfo().userDataFolder(), folder.string());
  // There, but writable by others.
  fs::permissions(folder, fs::perms::all);
  EXPECT_EQ(PosixProgramInfo().userDataFolder(), "");
  // A link, even to a folder of the user's own.
  fs::remove(folder);
  fs::create_directory_symlink(elsewhere, folder);
  EXPECT_EQ(PosixProgramInfo().userDataFolder(), "");
}

TEST(LogFolder, WritableFolderIsOneOnlyTheUserCanChange) {
  const test::TempDir temp;
  const fs::path folder = temp.path() / "program";
  fs::create_directory(folder);
  const PosixProgramInfo program;
  const struct {
    fs::perms mode;
    bool writable;
  } cases[] = {
      {fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read, true},
      {fs::perms::owner_all | fs::perms::group_all, true},  // the user's own group
      {fs::perms::all, false},
      {fs::perms::all | fs::perms::sticky_bit, false},  // a temporary folder's mode
      {fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec, false},
  };
  for (const auto& c : cases) {
    fs::permissions(folder, c.mode);
    EXPECT_EQ(program.folderWritable(folder.string()), c.writable)
        << std::oct << static_cast<unsigned>(c.mode);
  }
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_FALSE(program.folderWritable((temp.path() / "missing").string()));
  EXPECT_FALSE(program.folderWritable(""));
  // Owned by another user: only root can hand a folder over.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(program.folderWritable(folder.string()));
  }
}

}  // namespace
}  // namespace mw
