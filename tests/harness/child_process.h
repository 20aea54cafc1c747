#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "harness/temp_dir.h"

extern char** environ;

namespace mw::test {

// A program started by a test and always stopped again, even when an
// assertion ends the test early.
class ChildProcess {
 public:
  // env: variables set (NAME=value) or removed (NAME=) for the child only.
  // output: a file that takes the child's standard output and error.
  explicit ChildProcess(const std::vector<std::string>& argv,
                        const std::vector<std::string>& env = {}, const std::string& output = {}) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      bool replaced = false;
      for (const auto& change : env) {
        replaced =
            replaced || v.compare(0, change.find('=') + 1, change, 0, change.find('=') + 1) == 0;
      }
      if (!replaced) vars.push_back(v);
    }
    for (const auto& change : env) {
      if (change.back() != '=') vars.push_back(change);
    }
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
      posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                       0644);
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  ~ChildProcess() { stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // True when the process has ended by itself.
  bool exited(int* status = nullptr) {
    if (pid_ <= 0) return true;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      pid_ = -1;
      if (status) *status = st;
      return true;
    }
    return false;
  }

  // Sends a signal and waits for the process to end: its wait status, or
  // nothing when it still runs after the timeout (the destructor ends it).
  std::optional<int> signalAndWait(int signalNumber,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    if (pid_ <= 0) return std::nullopt;
    kill(pid_, signalNumber);
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (!exited(&status)) {
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Waits until a file holds a number (a port written by a server once it listens).
inline int waitForPortFile(const std::filesystem::path& file,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream in(file);
    int port = 0;
    if (in >> port && port > 0) return port;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("no port in " + file.string());
}

// The exchange simulator on a free loopback port. With "--tls-cert FILE
// --tls-key FILE" among its arguments (TestAuthority::serverArgs) it serves
// HTTPS, and its addresses say so.
class Simulator {
 public:
  // captureOutput: the simulator's standard output and error go to a file
  // read by output() instead of the test's own output.
  explicit Simulator(std::vector<std::string> extraArgs = {}, bool captureOutput = false) {
    for (const std::string& arg : extraArgs) {
      secure_ = secure_ || arg == "--tls-cert" || arg.starts_with("--tls-cert=");
    }
    std::vector<std::string> argv = {
        MW_EXCHANGE_SIM, "--port", "0", "--port-file", (dir_.path() / "port").string(),
        "--seed",        "7"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    process_ = std::make_unique<ChildProcess>(
        argv, std::vector<std::string>{}, captureOutput ? outputFile().string() : std::string());
    port_ = waitForPortFile(dir_.path() / "port");
  }
  int port() const { return port_; }
  bool secure() const { return secure_; }
  std::string url(const std::string& path) const {
    return (secure_ ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(port_) +
           path;
  }
  ChildProcess& process() { return *process_; }
  std::string output() const {
    std::ifstream in(outputFile());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path outputFile() const { return dir_.path() / "output"; }

  TempDir dir_;
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
  bool secure_ = false;
};

}  // namespace mw::test
