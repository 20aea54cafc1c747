// The WinHTTP transfer against the exchange simulator. The simulator runs
// outside this program (on Linux, with this program under Wine): its address
// comes from MW_TEST_SIM_URL, written http://localhost:PORT, since Wine
// sends a request through a proxy without the full address when both are
// written 127.0.0.1. MW_TEST_PROXY (host:port of a running tinyproxy) and
// MW_TEST_UNTRUSTED_URL (an https address whose certificate no authority of
// the system signed) add the cases that need them. The test's thread plays
// the window's: the transfer posts its completions into a task queue, and
// each fetch runs that queue until its own completion has come.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "platform/winhttp/winhttp_transfer.h"

#include <gtest/gtest.h>
// clang-format off
// Winsock 2 before windows.h, which would otherwise bring in the old Winsock.
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness/task_queue.h"
#include "platform/failure.h"
#include "platform/transfer_cases.h"

namespace mw {
namespace {

using namespace std::chrono_literals;
using test::TaskQueue;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

template <class Function>
Function entry(HMODULE module, const char* name) {
  // Through void(*)(): the one cast between function types that GCC takes
  // as deliberate.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// A loopback port that nothing listens on: bound, read, closed. Winsock is
// loaded here rather than linked, since nothing else of the tests needs it.
int closedPort() {
  const HMODULE ws = LoadLibraryW(L"ws2_32.dll");
  if (!ws) return 0;
  const auto startup = entry<decltype(&WSAStartup)>(ws, "WSAStartup");
  const auto open = entry<decltype(&socket)>(ws, "socket");
  const auto bindTo = entry<decltype(&bind)>(ws, "bind");
  const auto name = entry<decltype(&getsockname)>(ws, "getsockname");
  const auto close = entry<decltype(&closesocket)>(ws, "closesocket");
  const auto cleanup = entry<decltype(&WSACleanup)>(ws, "WSACleanup");
  int port = 0;
  WSADATA data{};
  if (startup && open && bindTo && name && close && cleanup &&
      startup(MAKEWORD(2, 2), &data) == 0) {
    const SOCKET s = open(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s != INVALID_SOCKET) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      const unsigned char loopback[4] = {127, 0, 0, 1};  // in network order, as stored
      std::memcpy(&a.sin_addr, loopback, sizeof loopback);
      int length = sizeof a;
      if (bindTo(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
          name(s, reinterpret_cast<sockaddr*>(&a), &length) == 0) {
        const auto* p = reinterpret_cast<const unsigned char*>(&a.sin_port);
        port = p[0] * 256 + p[1];
      }
      close(s);
    }
    cleanup();
  }
  FreeLibrary(ws);
  return port;
}

class WinHttpTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = environment("MW_TEST_SIM_URL");
    ASSERT_FALSE(sim_.empty())
        << "MW_TEST_SIM_URL is not set: start tools/exchange-sim on a free port and set "
           "MW_TEST_SIM_URL=http://localhost:PORT for this program";
    while (!sim_.empty() && sim_.back() == '/') sim_.pop_back();
    ASSERT_TRUE(fetched(sim_ + "/control/clear").ok)
        << "no exchange simulator answers at MW_TEST_SIM_URL=" << sim_;
  }

  std::string url(const std::string& path) const { return sim_ + path; }

  // How the fetch ended, once its completion has run on this thread. A fetch
  // without a completion in time is cancelled, so that its completion cannot
  // run later into a test that has moved on, and reads as a failure.
  FetchResult fetched(WinHttpTransfer& t, const std::string& address) {
    std::optional<FetchResult> result;
    t.OpenURL(address, [&](FetchResult r) { result = std::move(r); });
    if (!loop.runUntil([&] { return result.has_value(); }, 20s)) {
      t.cancel();
      return FetchResult{false, "", "(no completion)"};
    }
    return *result;
  }
  FetchResult fetched(const std::string& address) { return fetched(transfer, address); }
  std::string failureOf(const std::string& address) {
    const FetchResult r = fetched(address);
    return r.ok ? "(no failure)" : r.failure;
  }
  std::string control(const std::string& query) {
    WinHttpTransfer c(loop.post());
    const FetchResult r = fetched(c, url("/control/" + query));
    EXPECT_TRUE(r.ok) << query << ": " << r.failure;
    return r.body;
  }
  // Waits until the simulator has received a request for the path.
  bool requested(const std::string& path) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (control("requests").find(path) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  // Before the transfer: it outlives whatever posts into it.
  TaskQueue loop;
  std::string sim_;
  WinHttpTransfer transfer{loop.post()};
};

// The behaviours that every transfer binding shares (transfer_cases.h).
TEST_F(WinHttpTransferTest, MeetsTheSharedCases) {
  const int port = closedPort();
  ASSERT_NE(port, 0) << "no free loopback port";
  const std::string closed = "http://127.0.0.1:" + std::to_string(port);
  for (const test::TransferCase& c : test::transferCases()) {
    SCOPED_TRACE(c.name);
    control("clear");
    if (!c.setup.empty()) control(c.setup);
    WinHttpTransfer t(loop.post());
    if (c.timeout.count() > 0) t.setTimeout(c.timeout);
    const std::string address = test::address(c, sim_, closed);
    EXPECT_EQ(test::mismatch(c, fetched(t, address), address), "");
  }
}

// Even a fetch that cannot start completes through the window's queue, never
// inside OpenURL, whose caller may not expect its continuation yet.
TEST_F(WinHttpTransferTest, EvenAnAddressRefusedAtOnceCompletesThroughTheQueue) {
  for (const std::string address : {"file:///c:/windows/win.ini", "http://", "no address"}) {
    SCOPED_TRACE(address);
    std::optional<FetchResult> result;
    transfer.OpenURL(address, [&](FetchResult r) { result = std::move(r); });
    EXPECT_FALSE(result.has_value());
    ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }, 10s));
    EXPECT_FALSE(result->ok);
    EXPECT_FALSE(result->failure.empty());
  }
}

TEST_F(WinHttpTransferTest, AccessTypesOtherThanDirectOrNamedProxyAreRefused) {
  for (const std::int32_t type : {0, 3, -1}) {
    EXPECT_THROW(transfer.setAccessType(type), Failure) << type;
  }
}

// Direct means direct, whatever proxy was named; the named proxy is used
// when asked for, so one that does not answer makes the fetch fail.
TEST_F(WinHttpTransferTest, DirectIgnoresTheProxyThatANamedProxyFetchUses) {
  const std::string deadProxy = "127.0.0.1:" + std::to_string(closedPort());
  transfer.setProxy(deadProxy);
  transfer.setAccessType(HttpTransfer::kDirect);
  const FetchResult direct = fetched(url("/quellam/mwconfig.xml"));
  ASSERT_TRUE(direct.ok) << direct.failure;
  EXPECT_NE(direct.body.find("<MWURL>"), std::string::npos);

  transfer.setAccessType(HttpTransfer::kNamedProxy);
  const std::string dead = failureOf(url("/quellam/mwconfig.xml"));
  EXPECT_NE(dead.find("onnect"), std::string::npos) << dead;

  // A proxy text that names no proxy makes the fetch fail too.
  transfer.setProxy(":");
  const std::string what = failureOf(url("/quellam/message.txt"));
  EXPECT_NE(what, "(no failure)");
  EXPECT_NE(what, "(no completion)");
}

// A real proxy carries the request. That it was the proxy shows in a name
// that only the proxy tries to reach: the proxy, not WinHTTP, reports it.
TEST_F(WinHttpTransferTest, NamedProxyCarriesTheRequest) {
  const std::string proxy = environment("MW_TEST_PROXY");
  if (proxy.empty()) GTEST_SKIP() << "MW_TEST_PROXY names no running tinyproxy";
  transfer.setAccessType(HttpTransfer::kNamedProxy);
  transfer.setProxy(proxy);
  control("reset-log");
  const FetchResult r = fetched(url("/quellam/version.txt?through=proxy"));
  ASSERT_TRUE(r.ok) << r.failure;
  EXPECT_FALSE(r.body.empty());
  EXPECT_NE(control("requests").find("/quellam/version.txt?through=proxy"), std::string::npos);

  const std::string unknown = failureOf("http://mw-no-such-host.invalid/quellam/version.txt");
  EXPECT_EQ(unknown.rfind("HTTP 5", 0), 0u) << unknown;
  transfer.setAccessType(HttpTransfer::kDirect);
  const std::string direct = failureOf("http://mw-no-such-host.invalid/quellam/version.txt");
  EXPECT_NE(direct.rfind("HTTP ", 0), 0u) << direct;
}

// Certificates are checked against the system's store: a server whose
// authority the system does not know is refused.
TEST_F(WinHttpTransferTest, HttpsRefusesACertificateOfAnUnknownAuthority) {
  const std::string untrusted = environment("MW_TEST_UNTRUSTED_URL");
  if (untrusted.empty()) GTEST_SKIP() << "MW_TEST_UNTRUSTED_URL names no https server";
  const std::string what = failureOf(untrusted);
  EXPECT_NE(what.find("certificate"), std::string::npos) << what;
}

// A fetch that is cancelled, or overtaken by the next one, never completes,
// whether it still waits on the server or its completion already waits in
// the window's queue; the transfer goes straight on with the next fetch.
TEST_F(WinHttpTransferTest, CancelledOrOvertakenFetchNeverCompletes) {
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
    transfer.OpenURL(url("/quellam/version.txt"), [&](FetchResult) { ++firstRuns; });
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
    const auto start = std::chrono::steady_clock::now();
    const FetchResult next = fetched(url("/quellam/mwconfig.xml"));
    ASSERT_TRUE(next.ok) << next.failure;
    EXPECT_NE(next.body.find("<MWURL>"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    // Ending the stall closes its connection: a first fetch still followed
    // would now complete, and its completion would be queued before the one
    // of this fetch.
    control("clear");
    const FetchResult after = fetched(url("/quellam/version.txt"));
    ASSERT_TRUE(after.ok) << after.failure;
    EXPECT_EQ(firstRuns, 0);
  }
}

bool underWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// One session serves the transfer's fetches, so Windows can answer each
// refresh on the connection of the one before. Wine 8's WinHTTP reads freed
// memory when a connection it keeps alive expires, so there every fetch comes
// on a connection of its own and none is kept.
TEST_F(WinHttpTransferTest, KeepsItsConnectionWhereTheSystemCanBeTrustedWithIt) {
  control("reset-log");
  for (int i = 0; i < 3; ++i) {
    const FetchResult r = fetched(url("/quellam/version.txt"));
    ASSERT_TRUE(r.ok) << r.failure;
  }
  EXPECT_EQ(control("connections"), underWine() ? "3\n" : "1\n");
}

// Ending the program must not wait for a server that does not answer.
TEST_F(WinHttpTransferTest, DestroyedDuringAStalledFetchEndsAtOnce) {
  control("fault?doc=version&kind=stall");
  control("reset-log");
  int runs = 0;
  auto doomed = std::make_unique<WinHttpTransfer>(loop.post());
  doomed->setTimeout(20s);
  doomed->OpenURL(url("/quellam/version.txt"), [&](FetchResult) { ++runs; });
  ASSERT_TRUE(requested("/quellam/version.txt"));

  const auto start = std::chrono::steady_clock::now();
  doomed.reset();
  // Well before the 20 s time-out or the end of the stall.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

  // Ending the stall lets whatever WinHTTP still held go; nothing of it may
  // reach the queue, which the next fetch's completion runs through.
  control("clear");
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(fetched(url("/quellam/message.txt")).ok);
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace mw
