// The libcurl transfer against the exchange simulator, over HTTP and HTTPS,
// directly and through a real tinyproxy (the fixture: transfer_fixture.h).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/child_process.h"
#include "harness/test_authority.h"
#include "harness/tiny_proxy.h"
#include "platform/curl/curl_transfer.h"
#include "platform/transfer_fixture.h"

namespace mw {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::closedPort;
using test::Simulator;
using test::TempDir;
using test::TestAuthority;
using test::TinyProxy;

// One authority for the whole run: making it runs openssl five times.
const TestAuthority& authority() {
  static const TestAuthority made;
  return made;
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

// The text of the document's first element of that name, or "".
std::string element(const std::string& xml, const std::string& name) {
  const std::size_t start = xml.find("<" + name + ">");
  if (start == std::string::npos) return "";
  const std::size_t from = start + name.size() + 2;
  return xml.substr(from, xml.find('<', from) - from);
}

class TransferTest : public test::TransferFixture<CurlTransferFactory> {
 protected:
  std::string url(const std::string& path) const override { return sim.url(path); }

  Simulator sim;
};

TEST_F(TransferTest, DirectFetchGivesTheBody) {
  const FetchResult feed = fetched(sim.url("/quellam/marketwatch?app=kovap&cur=USD"));
  ASSERT_TRUE(feed.ok) << feed.failure;
  EXPECT_EQ(std::count(feed.body.begin(), feed.body.end(), '#'), 2) << feed.body;
  const FetchResult config = fetched(sim.url("/quellam/mwconfig.xml"));
  ASSERT_TRUE(config.ok) << config.failure;
  EXPECT_NE(config.body.find("<MWURL>"), std::string::npos);
}

TEST_F(TransferTest, DirectIgnoresTheEnvironmentsProxy) {
  ScopedEnv a("http_proxy", "http://127.0.0.1:" + std::to_string(closedPort()));
  ScopedEnv b("HTTP_PROXY", "http://127.0.0.1:" + std::to_string(closedPort()));
  transfer->setAccessType(HttpTransfer::kDirect);
  const FetchResult r = fetched(sim.url("/quellam/mwconfig.xml"));
  ASSERT_TRUE(r.ok) << r.failure;
  EXPECT_FALSE(r.body.empty());
}

// The behaviours that every transfer binding shares (transfer_fixture.h).
TEST_F(TransferTest, MeetsTheSharedCases) {
  expectTheSharedCases("http://127.0.0.1:" + std::to_string(closedPort()));
}

TEST_F(TransferTest, DroppedFetchNeverCompletes) { expectADroppedFetchNeverCompletes(); }

TEST_F(TransferTest, OwnersFetchSideBySide) { expectOwnersToFetchSideBySide(); }

TEST_F(TransferTest, DestroyedDuringAStalledFetchEndsAtOnce) {
  expectDestroyedDuringAStalledFetchToEndAtOnce();
}

// The exchange's real server speaks HTTPS: the certificate is checked against
// the authority named (the system's store by default), and so is the host name.
TEST_F(TransferTest, HttpsChecksTheCertificateAndItsHostName) {
  struct Case {
    std::string name;
    TestAuthority::Host host;  // whom the server's certificate names
    bool trustTestAuthority;
    std::vector<std::string> failure;  // parts of the description; empty: the fetch succeeds
  };
  const std::vector<Case> cases = {
      {"signed for 127.0.0.1 by the authority named", TestAuthority::Host::loopback, true, {}},
      {"signed by an authority the system does not know",
       TestAuthority::Host::loopback,
       false,
       {"certificate"}},
      {"signed for another host",
       TestAuthority::Host::otherHost,
       true,
       {"certificate", "host name"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Simulator secure(authority().serverArgs(c.host));
    ASSERT_TRUE(secure.url("").starts_with("https://127.0.0.1:"));
    factory.setCertificateAuthority(c.trustTestAuthority ? authority().caFile() : "");
    const FetchResult config = fetched(secure.url("/quellam/mwconfig.xml"));
    if (!c.failure.empty()) {
      ASSERT_FALSE(config.ok);
      for (const std::string& part : c.failure) {
        EXPECT_NE(config.failure.find(part), std::string::npos) << config.failure;
      }
      continue;
    }
    ASSERT_TRUE(config.ok) << config.failure;
    // The document leads on over HTTPS: its feed address is the secure server's.
    const std::string feedUrl = element(config.body, "MWURL");
    EXPECT_EQ(feedUrl, secure.url("/quellam/marketwatch"));
    const FetchResult feed = fetched(feedUrl + "?app=kovap&cur=USD");
    ASSERT_TRUE(feed.ok) << feed.failure;
    EXPECT_EQ(std::count(feed.body.begin(), feed.body.end(), '#'), 2) << feed.body;
  }
}

// A named proxy carries plain requests itself and HTTPS through a CONNECT
// tunnel, which leaves the request itself unread by the proxy; a proxy on
// IPv6's loopback, written as the settings write it ("[::1]:PORT"), too.
TEST_F(TransferTest, NamedProxyCarriesTheRequest) {
  for (const auto& [https, loopback] :
       {std::pair{false, TinyProxy::Loopback::ipv4}, std::pair{true, TinyProxy::Loopback::ipv4},
        std::pair{false, TinyProxy::Loopback::ipv6}}) {
    SCOPED_TRACE(std::string(https ? "https" : "http") +
                 (loopback == TinyProxy::Loopback::ipv6 ? " through [::1]" : ""));
    const Simulator target(https ? authority().serverArgs(TestAuthority::Host::loopback)
                                 : std::vector<std::string>{});
    const TinyProxy proxy(target.port(), loopback);
    factory.setCertificateAuthority(authority().caFile());
    transfer->setAccessType(HttpTransfer::kNamedProxy);
    transfer->setProxy(proxy.address());
    // Until the proxy accepts connections.
    FetchResult r;
    for (int i = 0; i < 100 && !r.ok; ++i) {
      r = fetched(target.url("/quellam/version.txt?through=proxy"));
      if (!r.ok) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(r.ok) << "the proxy never answered: " << r.failure;
    EXPECT_FALSE(r.body.empty());
    const std::string log = proxy.log();
    if (https) {
      EXPECT_NE(log.find("CONNECT 127.0.0.1:" + std::to_string(target.port())), std::string::npos)
          << log;
      EXPECT_EQ(log.find("through=proxy"), std::string::npos) << log;
    } else {
      EXPECT_NE(log.find("through=proxy"), std::string::npos) << log;
    }
  }

  // A proxy text that names no proxy makes the fetch fail.
  transfer->setProxy(":");
  const std::string what = failureOf(sim.url("/quellam/message.txt"));
  EXPECT_NE(what, "(no failure)");
  EXPECT_NE(what, "(no completion)");
}

}  // namespace
}  // namespace mw
