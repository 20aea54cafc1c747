// The single-instance binding: a later process finds the running one and
// brings it to the front, whatever the first left behind; nothing another
// user owns or plants is trusted or stops the gadget; a flood of connections
// is bounded; and every spelling of one desktop is one desktop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "harness/temp_dir.h"
#include "platform/failure.h"
#include "platform/qt/single_instance/instance_names.h"
#include "platform/qt/single_instance/unix_single_instance.h"
#include "single_instance_child.h"

namespace mw::test {
namespace {

namespace fs = std::filesystem;

// Another user of this machine: the tests run as root, so they can act as one.
constexpr uid_t kOtherUser = 65534;

// A title of this run's own, so that a gadget running for the same user is
// never disturbed.
std::string uniqueTitle() {
  return "MW INSTANCE TEST " + QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString();
}

// Sets an environment variable (or, given nothing, removes it) for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) saved_ = qgetenv(name).toStdString();
    set(value);
  }
  ~ScopedEnv() { set(saved_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      qputenv(name_, QByteArray::fromStdString(*value));
    } else {
      qunsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> saved_;
};

std::size_t openDescriptors(pid_t pid) {
  const fs::path folder = fs::path("/proc") / std::to_string(pid) / "fd";
  std::error_code error;
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder, error), fs::directory_iterator()));
}

// Each test runs as a session without a runtime folder, with a home and a
// temporary folder of its own: what the rows plant there touches no one
// else's runs.
class SingleInstanceTest : public ::testing::Test {
 protected:
  SingleInstanceTest() { fs::create_directory(home()); }

  // Another process that claims the instance for title and waits to be
  // brought to the front; killed again when the test ends.
  struct OtherProcess {
    QProcess process;
    ~OtherProcess() {
      if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
      }
    }
  };

  static void startOther(
      OtherProcess& other, const std::string& title,
      const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    other.process.setProcessEnvironment(env);
    other.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.process.start(QCoreApplication::applicationFilePath(),
                        {QString::fromStdString(kChildTitleOption + title)});
    ASSERT_TRUE(other.process.waitForStarted(5000));
    QByteArray said;
    while (!said.contains("ready") && other.process.waitForReadyRead(10000)) {
      said += other.process.readAll();
    }
    ASSERT_TRUE(said.contains("ready")) << said.toStdString();
  }

  static bool activated(OtherProcess& other) {
    if (!other.process.waitForFinished(20000)) return false;
    return other.process.exitCode() == 0 && other.process.readAll().contains("activated");
  }

  fs::path home() const { return temp.path() / "home"; }
  // The folder the instance takes without a runtime folder: in the user's
  // cache folder.
  fs::path ownFolder() const { return home() / ".cache" / "zelora-marketwatch"; }
  // The last resort, in the temporary folder.
  fs::path temporaryFolder() const {
    return temp.path() / std::string("zelora-marketwatch-").append(std::to_string(geteuid()));
  }
  static fs::path fileIn(const fs::path& folder, const std::string& title, const char* suffix) {
    return folder / (instanceName(title).toStdString() + suffix);
  }
  fs::path fileOf(const std::string& title, const char* suffix) const {
    return fileIn(ownFolder(), title, suffix);
  }

  TempDir temp;
  ScopedEnv noRuntimeFolder{"XDG_RUNTIME_DIR", std::nullopt};
  ScopedEnv ownHome{"HOME", home().string()};
  ScopedEnv noCacheFolder{"XDG_CACHE_HOME", std::nullopt};
  ScopedEnv ownTemporaryFolder{"TMPDIR", temp.path().string()};
};

TEST_F(SingleInstanceTest, ALaterProcessFindsTheRunningOneAndBringsItToTheFront) {
  const std::string title = uniqueTitle();
  OtherProcess other;
  ASSERT_NO_FATAL_FAILURE(startOther(other, title));

  UnixSingleInstance later(title, [] {});
  EXPECT_TRUE(later.previousInstanceRunning());
  EXPECT_TRUE(later.previousInstanceRunning());
  later.activate(title);
  EXPECT_TRUE(activated(other));

  // The first one has ended: the instance is free again, and once claimed
  // this process keeps it.
  EXPECT_FALSE(later.previousInstanceRunning());
  EXPECT_FALSE(later.previousInstanceRunning());
  UnixSingleInstance another(title, [] {});
  EXPECT_TRUE(another.previousInstanceRunning());
}

TEST_F(SingleInstanceTest, AKilledInstanceLeavesNothingThatStopsTheNext) {
  const std::string title = uniqueTitle();
  OtherProcess other;
  ASSERT_NO_FATAL_FAILURE(startOther(other, title));
  other.process.kill();  // no clean-up of its own
  ASSERT_TRUE(other.process.waitForFinished(5000));

  // Its lock and socket are left behind; the next start claims the instance
  // and answers on the socket's name.
  EXPECT_TRUE(fs::exists(fileOf(title, ".lock")));
  int calls = 0;
  UnixSingleInstance next(title, [&] { ++calls; });
  EXPECT_FALSE(next.previousInstanceRunning());
  UnixSingleInstance later(title, [] {});
  EXPECT_TRUE(later.previousInstanceRunning());
  later.activate(title);
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));
}

TEST_F(SingleInstanceTest, ActivationFailsWhenNoInstanceListens) {
  UnixSingleInstance mine(uniqueTitle(), [] {});
  EXPECT_THROW(mine.activate(uniqueTitle()), Failure);
}

TEST_F(SingleInstanceTest, TheRunningInstanceIsCalledBackOnItsOwnThread) {
  const std::string title = uniqueTitle();
  int calls = 0;
  UnixSingleInstance first(title, [&] { ++calls; });
  ASSERT_FALSE(first.previousInstanceRunning());
  UnixSingleInstance second(title, [] {});
  second.activate(title);
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));
  // One request, one call.
  QTest::qWait(100);
  EXPECT_EQ(calls, 1);
}

// Without a runtime folder the lock and the socket go into a folder that the
// user alone may enter, made so in the user's cache folder, where no other
// user can make it first; an ending instance takes both away again. The
// temporary folder, which anyone may write to, is the last resort.
TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheInstanceIsHeldInTheUsersCacheFolder) {
  const std::string title = uniqueTitle();
  {
    UnixSingleInstance first(title, [] {});
    ASSERT_FALSE(first.previousInstanceRunning());
    for (const fs::path& made : {home() / ".cache", ownFolder()}) {
      struct stat folder {};
      ASSERT_EQ(lstat(made.c_str(), &folder), 0) << made;
      EXPECT_TRUE(S_ISDIR(folder.st_mode)) << made;
      EXPECT_EQ(folder.st_uid, geteuid()) << made;
      EXPECT_EQ(folder.st_mode & 07777, 0700U) << made;
    }
    EXPECT_TRUE(fs::is_regular_file(fileOf(title, ".lock")));
    EXPECT_TRUE(fs::is_socket(fileOf(title, ".socket")));
    EXPECT_FALSE(fs::exists(temporaryFolder()));
  }
  EXPECT_FALSE(fs::exists(fileOf(title, ".lock")));
  EXPECT_FALSE(fs::exists(fileOf(title, ".socket")));

  const fs::path runtime = temp.path() / "runtime";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  const fs::path noHome = temp.path() / "no-such-home";
  const struct {
    const char* name;
    std::optional<std::string> runtime, home, cache;
    fs::path folder;  // where the instance is held
  } cases[] = {
      {"a runtime folder of the user's own is taken as it is", runtime.string(), home().string(),
       std::nullopt, runtime},
      {"the cache folder that the environment names", std::nullopt, home().string(),
       (temp.path() / "cache").string(), temp.path() / "cache" / "zelora-marketwatch"},
      {"a cache folder named relative is none", std::nullopt, home().string(), "relative/cache",
       ownFolder()},
      {"a home folder that is not there: the temporary folder", std::nullopt, noHome.string(),
       std::nullopt, temporaryFolder()},
      {"no home folder at all: the temporary folder", std::nullopt, std::nullopt, std::nullopt,
       temporaryFolder()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv session("XDG_RUNTIME_DIR", c.runtime);
    ScopedEnv homeFolder("HOME", c.home);
    ScopedEnv cacheFolder("XDG_CACHE_HOME", c.cache);
    UnixSingleInstance first(title, [] {});
    ASSERT_FALSE(first.previousInstanceRunning());
    EXPECT_TRUE(fs::is_regular_file(fileIn(c.folder, title, ".lock")));
    UnixSingleInstance second(title, [] {});
    EXPECT_TRUE(second.previousInstanceRunning());
  }
  EXPECT_FALSE(fs::exists(noHome)) << "a missing home is not made";
  EXPECT_FALSE(fs::exists("relative")) << "nor a relative folder";
}

// What another user can leave where the lock and socket go, in each folder
// the instance may take.
struct Trap {
  const char* name;
  // Plants the trap in folder, for title; gives a path that must stay as it was.
  std::function<fs::path(const fs::path& folder, const std::string& title)> plant;
  bool held;  // the instance is held even with the trap in every folder
};

class SingleInstanceTrapTest : public SingleInstanceTest {
 protected:
  std::vector<Trap> traps() const {
    const auto folderOfOther = [](fs::perms perms) {
      return [perms](const fs::path& folder, const std::string&) {
        fs::create_directories(folder);
        fs::permissions(folder, perms, fs::perm_options::replace);
        EXPECT_EQ(chown(folder.c_str(), kOtherUser, kOtherUser), 0);
        return folder;
      };
    };
    const auto ownFolderWith = [](const fs::path& folder) {
      fs::create_directories(folder);
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    };
    return {
        {"the folder is a link to a folder of the user's",
         [this](const fs::path& folder, const std::string&) {
           fs::create_directories(folder.parent_path());
           fs::create_directory(target());
           fs::permissions(target(), fs::perms::owner_all, fs::perm_options::replace);
           fs::create_directory_symlink(target(), folder);
           return target();
         },
         false},
        {"the folder is another user's", folderOfOther(fs::perms::owner_all), false},
        {"the folder is another user's, open to everyone", folderOfOther(fs::perms::all), false},
        {"the folder is open to everyone",
         [](const fs::path& folder, const std::string&) {
           fs::create_directories(folder);
           fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
           return folder;
         },
         false},
        {"the lock file is a link",
         [this, ownFolderWith](const fs::path& folder, const std::string& title) {
           ownFolderWith(folder);
           fs::create_symlink(target(), fileIn(folder, title, ".lock"));
           return target();
         },
         false},
        {"the lock file is another user's, unlocked and readable by all",
         [ownFolderWith](const fs::path& folder, const std::string& title) {
           ownFolderWith(folder);
           const fs::path lock = fileIn(folder, title, ".lock");
           std::ofstream(lock) << "planted";
           fs::permissions(lock, fs::perms(0644), fs::perm_options::replace);
           EXPECT_EQ(chown(lock.c_str(), kOtherUser, kOtherUser), 0);
           return lock;
         },
         false},
        {"the runtime folder is another user's: the next one serves",
         [this](const fs::path&, const std::string&) {
           fs::create_directory(runtime());
           fs::permissions(runtime(), fs::perms::owner_all, fs::perm_options::replace);
           EXPECT_EQ(chown(runtime().c_str(), kOtherUser, kOtherUser), 0);
           qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime().string()));
           return runtime();
         },
         true},
    };
  }

  // Plants the trap in each of the folders and starts the gadget twice: the
  // first is never stopped, the second finds it running when `held`, and
  // nothing planted is made or changed.
  void expectTrapped(const Trap& trap, const std::vector<fs::path>& folders, bool held) {
    SCOPED_TRACE(trap.name);
    const std::string title = uniqueTitle();
    ScopedEnv session("XDG_RUNTIME_DIR", std::nullopt);
    std::vector<fs::path> kept;
    for (const fs::path& folder : folders) kept.push_back(trap.plant(folder, title));
    const std::vector<std::string> before = listings(kept);
    {
      int calls = 0;
      UnixSingleInstance first(title, [&] { ++calls; });
      EXPECT_FALSE(first.previousInstanceRunning()) << "the gadget is not stopped";
      UnixSingleInstance second(title, [] {});
      EXPECT_EQ(second.previousInstanceRunning(), held);
      if (held) {
        second.activate(title);
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));
      }
      EXPECT_EQ(listings(kept), before) << "nothing made or changed there";
    }
    EXPECT_EQ(listings(kept), before);
    std::error_code error;
    for (const fs::path& planted : {ownFolder(), temporaryFolder(), target(), runtime()}) {
      fs::remove_all(planted, error);
    }
  }

 private:
  fs::path target() const { return temp.path() / "target"; }
  fs::path runtime() const { return temp.path() / "runtime"; }

  static std::vector<std::string> listings(const std::vector<fs::path>& paths) {
    std::vector<std::string> all;
    for (const fs::path& p : paths) {
      std::string listing;
      std::error_code error;
      if (fs::is_directory(p, error)) {
        for (const auto& entry : fs::directory_iterator(p, error)) {
          listing += entry.path().string() + ";";
        }
      } else if (fs::exists(p, error)) {
        std::ifstream in(p);
        listing.assign(std::istreambuf_iterator<char>(in), {});
      }
      all.push_back(listing);
    }
    return all;
  }
};

// Another user can make the temporary folder's place first, open to all, as
// their own or as a link: the gadget keeps its one instance all the same, in
// the user's own cache folder.
TEST_F(SingleInstanceTrapTest, WhatAnotherUserMakesInTheTemporaryFolderLeavesTheInstanceHeld) {
  for (const Trap& trap : traps()) expectTrapped(trap, {temporaryFolder()}, true);
}

// The gadget never follows a link there, never uses a folder or file that is
// not the user's own, and is never stopped by one. Where nothing can be
// trusted, the instance is not held at all and the gadget runs.
TEST_F(SingleInstanceTrapTest, NothingAnotherUserPlantsIsFollowedTrustedOrStopsTheGadget) {
  for (const Trap& trap : traps()) {
    expectTrapped(trap, {ownFolder(), temporaryFolder()}, trap.held);
  }
}

// A child process that listens on path as another user, accepts one
// connection within 10 s and writes how many bytes came on it to `report`.
pid_t listenAsOtherUser(const fs::path& path, int ready, int report) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const pid_t child = fork();
  if (child != 0) return child;
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  // Bound by root in root's folder; the credentials a client sees are those
  // in force when it starts to listen.
  if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
      setresuid(kOtherUser, kOtherUser, kOtherUser) != 0 || listen(server, 4) != 0) {
    _exit(2);
  }
  (void)!write(ready, "r", 1);
  const timeval wait{10, 0};
  setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  long bytes = -1;
  if (const int client = accept(server, nullptr, nullptr); client >= 0) {
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char buffer[64];
    bytes = 0;
    for (ssize_t n; (n = read(client, buffer, sizeof buffer)) > 0;) bytes += n;
  }
  (void)!write(report, &bytes, sizeof bytes);
  _exit(0);
}

// A socket that another user listens on under the instance's name (which
// only root could put into the user's folder) never hears the request.
TEST_F(SingleInstanceTest, ASocketAnotherUserListensOnNeverHearsTheRequest) {
  const std::string title = uniqueTitle();
  fs::create_directories(ownFolder());
  fs::permissions(ownFolder(), fs::perms::owner_all, fs::perm_options::replace);
  int ready[2];
  int report[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = listenAsOtherUser(fileOf(title, ".socket"), ready[1], report[1]);
  ASSERT_GT(child, 0);
  char r = 0;
  ASSERT_EQ(read(ready[0], &r, 1), 1) << "the other user's socket listens";

  UnixSingleInstance later(title, [] {});
  EXPECT_THROW(later.activate(title), Failure);
  long bytes = -1;
  EXPECT_EQ(read(report[0], &bytes, sizeof bytes), static_cast<ssize_t>(sizeof bytes));
  EXPECT_EQ(bytes, 0) << "connected, and closed again without a word";
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (const int fd : {ready[0], ready[1], report[0], report[1]}) close(fd);
}

// Should another user reach the socket anyway (here the test opens the
// folder to everyone), the instance does not take a request from them.
TEST_F(SingleInstanceTest, ARequestFromAnotherUserIsNotHeard) {
  const std::string title = uniqueTitle();
  int calls = 0;
  UnixSingleInstance first(title, [&] { ++calls; });
  ASSERT_FALSE(first.previousInstanceRunning());
  for (const fs::path& open :
       {temp.path(), home(), home() / ".cache", ownFolder(), fileOf(title, ".socket")}) {
    fs::permissions(open, fs::perms::all, fs::perm_options::replace);
  }

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, fileOf(title, ".socket").c_str(), sizeof address.sun_path - 1);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
        setresuid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        write(fd, "activate\n", 9) != 9) {
      _exit(2);
    }
    close(fd);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user got through";
  fs::permissions(ownFolder(), fs::perms::owner_all, fs::perm_options::replace);

  // Connections are taken in turn: once this user's own request has been
  // heard, the other user's, which came first, has been dealt with.
  UnixSingleInstance later(title, [] {});
  later.activate(title);
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls >= 1; }, 5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 1);
}

// A thousand connections opened and held: the running instance hears a few
// at a time and drops each whose request does not come in time, so its
// descriptors stay bounded and a later instance still gets through.
TEST_F(SingleInstanceTest, AFloodOfConnectionsIsBoundedAndALaterInstanceStillGetsThrough) {
  const std::string title = uniqueTitle();
  OtherProcess other;
  ASSERT_NO_FATAL_FAILURE(startOther(other, title));
  const auto pid = static_cast<pid_t>(other.process.processId());
  const std::size_t before = openDescriptors(pid);
  // Room for the thousand in this process.
  rlimit files{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  const rlimit saved = files;
  files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, fileOf(title, ".socket").c_str(), sizeof address.sun_path - 1);
  // An attacker that keeps knocking for a second and a half, the time a
  // running instance that took every connection would need to hold them
  // all; half of them send half a request and no more.
  std::vector<int> held;
  std::vector<bool> connected(1000, false);
  std::size_t connections = 0;
  std::size_t most = before;
  for (int i = 0; i < 1000; ++i) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    held.push_back(fd);
  }
  const auto knocking = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (connections < held.size() && std::chrono::steady_clock::now() < knocking) {
    for (std::size_t i = 0; i < held.size(); ++i) {
      if (connected[i] ||
          connect(held[i], reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        continue;
      }
      connected[i] = true;
      ++connections;
      if (i % 2 == 0) (void)!send(held[i], "activ", 5, MSG_NOSIGNAL);
    }
    most = std::max(most, openDescriptors(pid));
    poll(nullptr, 0, 1);
  }
  EXPECT_GT(connections, 0U);

  // With the thousand still open, a later instance asks until it is heard.
  UnixSingleInstance later(title, [] {});
  bool asked = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!asked && std::chrono::steady_clock::now() < deadline) {
    most = std::max(most, openDescriptors(pid));
    try {
      later.activate(title);
      asked = true;
    } catch (const Failure&) {
      // The backlog was full: the running one drops the held connections as
      // their time runs out.
    }
  }
  EXPECT_TRUE(asked);
  EXPECT_TRUE(activated(other));
  EXPECT_LE(most, before + UnixSingleInstance::kMaxClients)
      << "the running instance held " << most << " descriptors, " << before << " before";
  for (const int fd : held) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
}

TEST(DesktopSession, EverySpellingOfOneLocalDisplayIsOneDesktop) {
  const struct {
    const char* display;
    const char* session;
  } cases[] = {
      {":95", ":95"},
      {"unix:95", ":95"},
      {":95.0", ":95"},
      {"unix:95.1", ":95"},
      {"unix/:95", ":95"},
      {"local/workstation:95", ":95"},
      {":095", ":95"},
      {":96", ":96"},
      // Over the network, the host names the server: an ssh forward on
      // localhost:10 is not the local :10.
      {"localhost:95", "localhost:95"},
      {"tcp/LocalHost:95.0", "localhost:95"},
      {"exchange-desk:95", "exchange-desk:95"},
      {"exchange-desk::1", "exchange-desk::1"},
  };
  for (const auto& c : cases) {
    ScopedEnv display("DISPLAY", c.display);
    EXPECT_EQ(desktopSession().toStdString(), c.session) << c.display;
  }
  ScopedEnv display("DISPLAY", std::nullopt);
  ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-1");
  EXPECT_EQ(desktopSession().toStdString(), "wayland-1");
}

// One gadget per desktop, however the desktop is spelt.
TEST_F(SingleInstanceTest, TwoSpellingsOfOneDisplayFindOneInstance) {
  const std::string title = uniqueTitle();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":95"));
  OtherProcess other;
  ASSERT_NO_FATAL_FAILURE(startOther(other, title, env));
  {
    ScopedEnv display("DISPLAY", ":96");
    UnixSingleInstance elsewhere(title, [] {});
    EXPECT_FALSE(elsewhere.previousInstanceRunning()) << "another desktop has its own";
  }
  ScopedEnv display("DISPLAY", "unix:95.0");
  UnixSingleInstance later(title, [] {});
  EXPECT_TRUE(later.previousInstanceRunning());
  later.activate(title);
  EXPECT_TRUE(activated(other));
}

}  // namespace
}  // namespace mw::test
