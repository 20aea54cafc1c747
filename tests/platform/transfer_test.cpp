#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "harness/child_process.h"
#include "platform/curl/curl_transfer.h"
#include "platform/failure.h"

namespace mw {
namespace {

using test::ChildProcess;
using test::Simulator;
using test::TempDir;

// A loopback port that nothing listens on.
int closedPort() {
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

std::string failureOf(CurlTransfer& t, const std::string& url) {
  try {
    t.OpenURL(url);
  } catch (const Failure& f) {
    return f.what();
  }
  return "(no failure)";
}

// Environment variables set for one test and restored after it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class TransferTest : public ::testing::Test {
 protected:
  std::string control(const std::string& query) {
    CurlTransfer c;
    return c.OpenURL(sim.url("/control/" + query));
  }
  Simulator sim;
  CurlTransfer transfer;
};

TEST_F(TransferTest, DirectFetchGivesTheBody) {
  const std::string feed = transfer.OpenURL(sim.url("/quellam/marketwatch?app=kovap&cur=USD"));
  EXPECT_EQ(std::count(feed.begin(), feed.end(), '#'), 2) << feed;
  const std::string config = transfer.OpenURL(sim.url("/quellam/mwconfig.xml"));
  EXPECT_NE(config.find("<MWURL>"), std::string::npos);
}

TEST_F(TransferTest, DirectIgnoresTheEnvironmentsProxy) {
  ScopedEnv a("http_proxy", "http://127.0.0.1:" + std::to_string(closedPort()));
  ScopedEnv b("HTTP_PROXY", "http://127.0.0.1:" + std::to_string(closedPort()));
  transfer.setAccessType(HttpTransfer::kDirect);
  EXPECT_FALSE(transfer.OpenURL(sim.url("/quellam/mwconfig.xml")).empty());
}

TEST_F(TransferTest, ErrorPagesAndStatusesStillGiveTheirBodies) {
  control("fault?doc=feed&kind=html");
  EXPECT_NE(transfer.OpenURL(sim.url("/quellam/marketwatch?app=kovap&cur=USD")).find("<html>"),
            std::string::npos);
  control("fault?doc=feed&kind=status500");
  EXPECT_FALSE(transfer.OpenURL(sim.url("/quellam/marketwatch?app=kovap&cur=USD")).empty());
  control("fault?doc=feed&kind=empty");
  EXPECT_EQ(transfer.OpenURL(sim.url("/quellam/marketwatch?app=kovap&cur=USD")), "");
}

TEST_F(TransferTest, TransportFailuresRaiseWithCurlsDescription) {
  const std::string refused =
      failureOf(transfer, "http://127.0.0.1:" + std::to_string(closedPort()) + "/x");
  EXPECT_NE(refused.find("onnect"), std::string::npos) << refused;

  control("fault?doc=feed&kind=drop");
  const std::string dropped =
      failureOf(transfer, sim.url("/quellam/marketwatch?app=kovap&cur=USD"));
  EXPECT_NE(dropped, "(no failure)");

  EXPECT_NE(failureOf(transfer, "file:///etc/passwd"), "(no failure)");
}

TEST_F(TransferTest, OversizedBodyIsAFailure) {
  control("fault?doc=message&kind=oversized");
  EXPECT_NE(failureOf(transfer, sim.url("/quellam/message.txt")).find("larger than"),
            std::string::npos);
}

TEST_F(TransferTest, SlowServerRunsIntoTheTimeOut) {
  control("fault?doc=version&kind=delay=3000");
  transfer.setTimeout(std::chrono::milliseconds(300));
  const std::string what = failureOf(transfer, sim.url("/quellam/version.txt"));
  EXPECT_NE(what.find("imed out"), std::string::npos) << what;
}

TEST_F(TransferTest, NamedProxyCarriesTheRequest) {
  TempDir dir;
  const int port = closedPort();
  {
    std::ofstream conf(dir.path() / "tinyproxy.conf");
    conf << "Port " << port << "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\n"
         << "LogFile \"" << (dir.path() / "proxy.log").string() << "\"\nLogLevel Info\n"
         << "PidFile \"" << (dir.path() / "proxy.pid").string() << "\"\n";
  }
  ChildProcess proxy({"/usr/bin/tinyproxy", "-d", "-c", (dir.path() / "tinyproxy.conf").string()});
  // Wait until the proxy accepts connections.
  transfer.setAccessType(HttpTransfer::kNamedProxy);
  transfer.setProxy("127.0.0.1:" + std::to_string(port));
  std::string body;
  for (int i = 0; i < 100 && body.empty(); ++i) {
    try {
      body = transfer.OpenURL(sim.url("/quellam/message.txt?through=proxy"));
      if (body.empty()) body = "(empty)";
    } catch (const Failure&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ASSERT_FALSE(body.empty()) << "the proxy never answered";
  std::ifstream log(dir.path() / "proxy.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("through=proxy"), std::string::npos) << text.str();

  // A proxy text that names no proxy makes the fetch fail.
  transfer.setProxy(":");
  EXPECT_NE(failureOf(transfer, sim.url("/quellam/message.txt")), "(no failure)");
}

}  // namespace
}  // namespace mw
