#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/temp_dir.h"

namespace mw::test {

// A loopback port that nothing listens on (at the moment of asking).
inline int closedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// tinyproxy on a free loopback port, logging every request. CONNECT, which
// carries HTTPS, is allowed to `connectPort` only. On IPv6's loopback it
// listens there alone, so that only a client that reaches [::1] gets through.
class TinyProxy {
 public:
  enum class Loopback { ipv4, ipv6 };

  explicit TinyProxy(int connectPort, Loopback loopback = Loopback::ipv4)
      : port_(closedPort()), host_(loopback == Loopback::ipv6 ? "::1" : "127.0.0.1") {
    {
      std::ofstream conf(dir_.path() / "tinyproxy.conf");
      conf << "Port " << port_ << "\nListen " << host_ << "\nAllow " << host_ << "\nTimeout 30\n"
           << "ConnectPort " << connectPort << "\n"
           << "LogFile \"" << (dir_.path() / "proxy.log").string() << "\"\nLogLevel Info\n"
           << "PidFile \"" << (dir_.path() / "proxy.pid").string() << "\"\n";
    }
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/bin/tinyproxy", "-d", "-c", (dir_.path() / "tinyproxy.conf").string()});
  }
  int port() const { return port_; }
  // As the user's settings write it: "127.0.0.1:PORT" or "[::1]:PORT".
  std::string address() const {
    return (host_.find(':') == std::string::npos ? host_ : "[" + host_ + "]") + ":" +
           std::to_string(port_);
  }
  std::string log() const {
    std::ifstream in(dir_.path() / "proxy.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  TempDir dir_;
  int port_;
  std::string host_;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace mw::test
