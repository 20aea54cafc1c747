// The libcurl transfer against the exchange simulator, over HTTP and HTTPS,
// directly and through a real tinyproxy. The test's thread plays the
// window's: the transfer posts its completions into a task queue, and each
// fetch runs that queue until its own completion has come.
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
#include "harness/task_queue.h"
#include "harness/test_authority.h"
#include "harness/tiny_proxy.h"
#include "platform/curl/curl_transfer.h"
#include "platform/transfer_cases.h"

namespace mw {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::closedPort;
using test::Simulator;
using test::TaskQueue;
using test::TempDir;
using test::TestAuthority;
using test::TinyProxy;

// A loopback port that nothing listens on.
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

class TransferTest : public ::testing::Test {
 protected:
  // How the fetch ended, once its completion has run on this thread. A fetch
  // without a completion in time is cancelled, so that its completion cannot
  // run later into a test that has moved on, and reads as a failure.
  FetchResult fetched(CurlTransfer& t, const std::string& url) {
    std::optional<FetchResult> result;
    t.OpenURL(url, [&](FetchResult r) { result = std::move(r); });
    if (!loop.runUntil([&] { return result.has_value(); }, 20s)) {
      t.cancel();
      return FetchResult{false, "", "(no completion)"};
    }
    return *result;
  }
  FetchResult fetched(const std::string& url) { return fetched(transfer, url); }
  // The failure's description, or "(no failure)".
  std::string failureOf(const std::string& url) {
    const FetchResult r = fetched(url);
    return r.ok ? "(no failure)" : r.failure;
  }
  std::string control(const Simulator& s, const std::string& query) {
    CurlTransfer c(loop.post());
    if (s.secure()) c.setCertificateAuthority(authority().caFile());
    const FetchResult r = fetched(c, s.url("/control/" + query));
    EXPECT_TRUE(r.ok) << query << ": " << r.failure;
    return r.body;
  }
  std::string control(const std::string& query) { return control(sim, query); }
  // Waits until the simulator has received a request for the path.
  bool requested(const std::string& path) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (control("requests").find(path) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  // Before the transfer: it outlives the worker that posts into it.
  TaskQueue loop;
  Simulator sim;
  CurlTransfer transfer{loop.post()};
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
  transfer.setAccessType(HttpTransfer::kDirect);
  const FetchResult r = fetched(sim.url("/quellam/mwconfig.xml"));
  ASSERT_TRUE(r.ok) << r.failure;
  EXPECT_FALSE(r.body.empty());
}

// The behaviours that every transfer binding shares (transfer_cases.h).
TEST_F(TransferTest, MeetsTheSharedCases) {
  const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort());
  for (const test::TransferCase& c : test::transferCases()) {
    SCOPED_TRACE(c.name);
    control("clear");
    if (!c.setup.empty()) control(c.setup);
    CurlTransfer t(loop.post());
    if (c.timeout.count() > 0) t.setTimeout(c.timeout);
    const std::string url = test::address(c, sim.url(""), closed);
    EXPECT_EQ(test::mismatch(c, fetched(t, url), url), "");
  }
}

// A fetch that is cancelled, or overtaken by the next one, never completes,
// whether it still waits on the server or its completion already waits in
// the window's queue; the transfer goes straight on with the next fetch.
TEST_F(TransferTest, CancelledOrOvertakenFetchNeverCompletes) {
  struct Case {
    std::string name;
    bool stalled;    // the server holds the first fetch; else its completion is queued
    bool cancelled;  // cancel() first; else the next OpenURL alone overtakes it
  };
  const std::vector<Case> cases = {
      {"cancelled while the server stalls", true, true},
      {"overtaken while the server stalls", true, false},
      {"cancelled with its completion queued", false, true},
      {"overtaken with its completion queued", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control(c.stalled ? "fault?doc=version&kind=stall" : "clear");
    control("reset-log");
    int firstRuns = 0;
    transfer.OpenURL(sim.url("/quellam/version.txt"), [&](FetchResult) { ++firstRuns; });
    if (c.stalled) {
      ASSERT_TRUE(requested("/quellam/version.txt"));
    } else {
      const auto end = std::chrono::steady_clock::now() + 10s;
      while (loop.pending() == 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(5ms);
      }
      ASSERT_EQ(loop.pending(), 1u);
    }
    if (c.cancelled) {
      transfer.cancel();
      // Before any next fetch could overtake it: ending the stall closes its
      // connection, so a fetch still followed would complete now, and a
      // completion already queued runs with the queue.
      control("clear");
      loop.runUntil([] { return false; }, 300ms);
      EXPECT_EQ(firstRuns, 0);
    }

    // The stall goes on for 30 s; the next fetch does not wait for it.
    const FetchResult next = fetched(sim.url("/quellam/mwconfig.xml"));
    ASSERT_TRUE(next.ok) << next.failure;
    EXPECT_NE(next.body.find("<MWURL>"), std::string::npos);
    // Ending the stall closes its connection: a first fetch still followed
    // would now complete, and its completion would be queued before the one
    // of this fetch.
    control("clear");
    const FetchResult after = fetched(sim.url("/quellam/version.txt"));
    ASSERT_TRUE(after.ok) << after.failure;
    EXPECT_EQ(firstRuns, 0);
  }
}

// Ending the program must not wait for a server that does not answer.
TEST_F(TransferTest, DestroyedDuringAStalledFetchEndsAtOnce) {
  control("fault?doc=version&kind=stall");
  int runs = 0;
  auto doomed = std::make_unique<CurlTransfer>(loop.post());
  doomed->setTimeout(20s);
  doomed->OpenURL(sim.url("/quellam/version.txt"), [&](FetchResult) { ++runs; });
  ASSERT_TRUE(requested("/quellam/version.txt"));

  const auto start = std::chrono::steady_clock::now();
  doomed.reset();
  // Well before the 20 s time-out or the end of the stall.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

  // Whatever the worker posted is queued by now; running the queue up to the
  // next fetch's completion runs it too.
  control("clear");
  ASSERT_TRUE(fetched(sim.url("/quellam/message.txt")).ok);
  EXPECT_EQ(runs, 0);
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
    transfer.setCertificateAuthority(c.trustTestAuthority ? authority().caFile() : "");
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
// tunnel, which leaves the request itself unread by the proxy.
TEST_F(TransferTest, NamedProxyCarriesTheRequest) {
  for (const bool https : {false, true}) {
    SCOPED_TRACE(https ? "https" : "http");
    const Simulator target(https ? authority().serverArgs(TestAuthority::Host::loopback)
                                 : std::vector<std::string>{});
    const TinyProxy proxy(target.port());
    transfer.setCertificateAuthority(authority().caFile());
    transfer.setAccessType(HttpTransfer::kNamedProxy);
    transfer.setProxy(proxy.address());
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
  transfer.setProxy(":");
  const std::string what = failureOf(sim.url("/quellam/message.txt"));
  EXPECT_NE(what, "(no failure)");
  EXPECT_NE(what, "(no completion)");
}

}  // namespace
}  // namespace mw
