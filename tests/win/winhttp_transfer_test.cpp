// The WinHTTP transfer against the exchange simulator. The simulator runs
// outside this program (on Linux, with this program under Wine): its address
// comes from MW_TEST_SIM_URL, written http://localhost:PORT, since Wine
// sends a request through a proxy without the full address when both are
// written 127.0.0.1. MW_TEST_PROXY (host:port of a running tinyproxy) and
// MW_TEST_UNTRUSTED_URL (an https address whose certificate no authority of
// the system signed) add the cases that need them. The fixture:
// transfer_fixture.h.
#include "platform/winhttp/winhttp_transfer.h"

#include <gtest/gtest.h>
// clang-format off
// Winsock 2 before windows.h, which would otherwise bring in the old Winsock.
#include <winsock2.h>
#include "platform/win32/support/windows_api.h"
#include "platform/win32/support/wine.h"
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

#include "platform/failure.h"
#include "platform/transfer_fixture.h"

namespace mw {
namespace {

using namespace std::chrono_literals;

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

class WinHttpTransferTest : public test::TransferFixture<WinHttpTransferFactory> {
 protected:
  void SetUp() override {
    sim_ = environment("MW_TEST_SIM_URL");
    ASSERT_FALSE(sim_.empty())
        << "MW_TEST_SIM_URL is not set: start tools/exchange-sim on a free port and set "
           "MW_TEST_SIM_URL=http://localhost:PORT for this program";
    while (!sim_.empty() && sim_.back() == '/') sim_.pop_back();
    ASSERT_TRUE(fetched(url("/control/clear")).ok)
        << "no exchange simulator answers at MW_TEST_SIM_URL=" << sim_;
  }

  std::string url(const std::string& path) const override { return sim_ + path; }

  std::string sim_;
};

// The behaviours that every transfer binding shares (transfer_fixture.h).
TEST_F(WinHttpTransferTest, MeetsTheSharedCases) {
  const int port = closedPort();
  ASSERT_NE(port, 0) << "no free loopback port";
  expectTheSharedCases("http://127.0.0.1:" + std::to_string(port), win32::underWine());
}

TEST_F(WinHttpTransferTest, DroppedFetchNeverCompletes) { expectADroppedFetchNeverCompletes(); }

TEST_F(WinHttpTransferTest, OwnersFetchSideBySide) { expectOwnersToFetchSideBySide(); }

TEST_F(WinHttpTransferTest, DestroyedDuringAStalledFetchEndsAtOnce) {
  expectDestroyedDuringAStalledFetchToEndAtOnce();
}

// Even a fetch that cannot start completes through the window's queue, never
// inside OpenURL, whose caller may not expect its continuation yet.
TEST_F(WinHttpTransferTest, EvenAnAddressRefusedAtOnceCompletesThroughTheQueue) {
  for (const std::string address : {"file:///c:/windows/win.ini", "http://", "no address"}) {
    SCOPED_TRACE(address);
    std::optional<FetchResult> result;
    transfer->OpenURL(address, [&](FetchResult r) { result = std::move(r); });
    EXPECT_FALSE(result.has_value());
    ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }, 10s));
    EXPECT_FALSE(result->ok);
    EXPECT_FALSE(result->failure.empty());
  }
}

TEST_F(WinHttpTransferTest, AccessTypesOtherThanDirectOrNamedProxyAreRefused) {
  for (const std::int32_t type : {0, 3, -1}) {
    EXPECT_THROW(transfer->setAccessType(type), Failure) << type;
  }
}

// Direct means direct, whatever proxy was named; the named proxy is used
// when asked for, so one that does not answer makes the fetch fail.
TEST_F(WinHttpTransferTest, DirectIgnoresTheProxyThatANamedProxyFetchUses) {
  const std::string deadProxy = "127.0.0.1:" + std::to_string(closedPort());
  transfer->setProxy(deadProxy);
  transfer->setAccessType(HttpTransfer::kDirect);
  const FetchResult direct = fetched(url("/quellam/mwconfig.xml"));
  ASSERT_TRUE(direct.ok) << direct.failure;
  EXPECT_NE(direct.body.find("<MWURL>"), std::string::npos);

  transfer->setAccessType(HttpTransfer::kNamedProxy);
  const std::string dead = failureOf(url("/quellam/mwconfig.xml"));
  EXPECT_NE(dead.find("onnect"), std::string::npos) << dead;

  // A proxy text that names no proxy makes the fetch fail too.
  transfer->setProxy(":");
  const std::string what = failureOf(url("/quellam/message.txt"));
  EXPECT_NE(what, "(no failure)");
  EXPECT_NE(what, "(no completion)");
}

// A real proxy carries the request. That it was the proxy shows in a name
// that only the proxy tries to reach: the proxy, not WinHTTP, reports it.
TEST_F(WinHttpTransferTest, NamedProxyCarriesTheRequest) {
  const std::string proxy = environment("MW_TEST_PROXY");
  if (proxy.empty()) GTEST_SKIP() << "MW_TEST_PROXY names no running tinyproxy";
  transfer->setAccessType(HttpTransfer::kNamedProxy);
  transfer->setProxy(proxy);
  control("reset-log");
  const FetchResult r = fetched(url("/quellam/version.txt?through=proxy"));
  ASSERT_TRUE(r.ok) << r.failure;
  EXPECT_FALSE(r.body.empty());
  EXPECT_NE(control("requests").find("/quellam/version.txt?through=proxy"), std::string::npos);

  const std::string unknown = failureOf("http://mw-no-such-host.invalid/quellam/version.txt");
  EXPECT_EQ(unknown.rfind("HTTP 5", 0), 0u) << unknown;
  transfer->setAccessType(HttpTransfer::kDirect);
  const std::string direct = failureOf("http://mw-no-such-host.invalid/quellam/version.txt");
  EXPECT_NE(direct.rfind("HTTP ", 0), 0u) << direct;
}

// A proxy on IPv6's loopback, as the user's settings write it ("[::1]:PORT"),
// which is the form WinHTTP takes. Wine 8's WinHTTP cuts a proxy name at its
// first colon and so cannot reach an IPv6 address written as one; there the
// case is left to the manual pass on Windows.
TEST_F(WinHttpTransferTest, AProxyOnIpv6sLoopbackCarriesTheRequest) {
  const std::string proxy = environment("MW_TEST_PROXY6");
  if (proxy.empty()) GTEST_SKIP() << "MW_TEST_PROXY6 names no tinyproxy on [::1]";
  if (win32::underWine())
    GTEST_SKIP() << "Wine's WinHTTP reaches no proxy written as an IPv6 address";
  transfer->setAccessType(HttpTransfer::kNamedProxy);
  transfer->setProxy(proxy);
  control("reset-log");
  const FetchResult r = fetched(url("/quellam/version.txt?through=proxy6"));
  ASSERT_TRUE(r.ok) << r.failure;
  EXPECT_NE(control("requests").find("/quellam/version.txt?through=proxy6"), std::string::npos);
}

// Certificates are checked against the system's store: a server whose
// authority the system does not know is refused.
TEST_F(WinHttpTransferTest, HttpsRefusesACertificateOfAnUnknownAuthority) {
  const std::string untrusted = environment("MW_TEST_UNTRUSTED_URL");
  if (untrusted.empty()) GTEST_SKIP() << "MW_TEST_UNTRUSTED_URL names no https server";
  const std::string what = failureOf(untrusted);
  EXPECT_NE(what.find("certificate"), std::string::npos) << what;
}

// One session serves the transfers' fetches, so Windows can answer each
// refresh on the connection of the one before. Wine 8's WinHTTP reads freed
// memory when a connection it keeps alive expires, so there every fetch comes
// on a connection of its own and none is kept.
TEST_F(WinHttpTransferTest, KeepsItsConnectionWhereTheSystemCanBeTrustedWithIt) {
  control("reset-log");
  for (int i = 0; i < 3; ++i) {
    const FetchResult r = fetched(url("/quellam/version.txt"));
    ASSERT_TRUE(r.ok) << r.failure;
  }
  EXPECT_EQ(control("connections"), win32::underWine() ? "3\n" : "1\n");
}

}  // namespace
}  // namespace mw
