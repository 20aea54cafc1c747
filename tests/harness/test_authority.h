#pragma once

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "harness/child_process.h"
#include "harness/temp_dir.h"

namespace mw::test {

// A certificate authority made afresh with the openssl program, and two
// server certificates it signed: one for this machine's loopback
// (127.0.0.1 and localhost) and one for another host only, which a client
// that checks names must refuse on 127.0.0.1. Made at test time so that no
// key is ever checked in and none outlives the run.
class TestAuthority {
 public:
  enum class Host { loopback, otherHost };

  TestAuthority() {
    // Valid for two days from now: enough for any run, and soon useless anywhere else.
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", kCurve, "-nodes", "-keyout",
             file("ca.key"), "-out", caFile(), "-days", "2", "-subj",
             "/CN=Zelora Market Watch Test Authority"});
    issue("loopback", "127.0.0.1", "subjectAltName=IP:127.0.0.1,DNS:localhost", 2);
    issue("other-host", "wrong.example", "subjectAltName=DNS:wrong.example", 3);
  }
  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;

  // The authority's certificate (PEM): what a client is told to trust.
  std::string caFile() const { return file("ca.pem"); }

  // The simulator's arguments to serve HTTPS with the host's certificate.
  std::vector<std::string> serverArgs(Host host) const {
    const std::string name = host == Host::loopback ? "loopback" : "other-host";
    return {"--tls-cert", file(name + ".pem"), "--tls-key", file(name + ".key")};
  }

 private:
  std::string file(const std::string& name) const { return (dir_.path() / name).string(); }

  // P-256 keys: made at once, where RSA keys would cost the tests time.
  static constexpr const char* kCurve = "ec_paramgen_curve:prime256v1";

  // A server certificate signed by the authority, for the names in `altNames`.
  void issue(const std::string& name, const std::string& commonName, const std::string& altNames,
             int serial) {
    std::ofstream(file(name + ".ext"))
        << altNames << "\nbasicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\n";
    openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", kCurve, "-nodes", "-keyout",
             file(name + ".key"), "-out", file(name + ".csr"), "-subj", "/CN=" + commonName});
    openssl({"x509", "-req", "-in", file(name + ".csr"), "-CA", caFile(), "-CAkey", file("ca.key"),
             "-set_serial", std::to_string(serial), "-days", "2", "-extfile", file(name + ".ext"),
             "-out", file(name + ".pem")});
  }

  // Runs openssl to its end; throws with its output when it fails.
  void openssl(std::vector<std::string> args) const {
    args.insert(args.begin(), "openssl");
    const std::string output = file("openssl.out");
    std::filesystem::remove(output);
    int status = -1;
    {
      ChildProcess program(args, {}, output);
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!program.exited(&status) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::ifstream in(output);
      throw std::runtime_error("openssl " + args[1] + " did not succeed: " +
                               std::string(std::istreambuf_iterator<char>(in), {}));
    }
  }

  TempDir dir_;
};

}  // namespace mw::test
