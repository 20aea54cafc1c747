/*
 * Checks how the proxy settings become the access type and proxy text of a request. IsProxyExist
 * decides from ProxyEnable, GetProxyIP and GetProxyPort cut ProxyServer into host and port, and
 * OpenURL joins the two again for the transfer on each fetch. The settings are a plain map that
 * tests alter between calls, and the fake HTTP service records the requests that were really made.
 */
#include "config/internet_access.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fakes/fake_services.h"

namespace mw {
namespace {

using test::FakeHttp;
using test::FakeInternetSettings;

// Parsing stops at the first character that no longer fits: 12abc gives 12, 1e gives 1 because the
// exponent has no digits, and 0x10 gives 0 because hexadecimal is not read. Text without a leading
// number gives 0 and no error.
TEST(LeadingNumber, ReadsTheNumberATextBeginsWith) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"1", 1},   {" 2 ", 2},     {"0", 0},   {"", 0},   {"abc", 0}, {"12abc", 12},
               {"-3", -3}, {"1.5e2", 150}, {".5", .5}, {"1e", 1}, {"+", 0},   {"0x10", 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
}

class InternetAccessTest : public ::testing::Test {
 protected:
  FakeInternetSettings settings;
  FakeHttp http;
  const std::unique_ptr<HttpTransfer> transfer =
      http.createTransfer(HttpTransfer::kDocumentTimeout);
  // Built from the two members above, so it has to be declared after them.
  InternetAccess access{settings, *transfer};
};

TEST_F(InternetAccessTest, EnableValueDecidesWhetherAProxyIsUsed) {
  const struct {
    std::optional<std::string> enable;
    bool proxy;
  } cases[] = {{"1", true}, {" 2 ", true},  {"0", false},
               {"", false}, {"yes", false}, {std::nullopt, false}};
  for (const auto& c : cases) {
    settings.values.clear();
    if (c.enable) settings.values["ProxyEnable"] = *c.enable;
    EXPECT_EQ(access.IsProxyExist(), c.proxy) << c.enable.value_or("(missing)");
  }
  settings.values = {{"ProxyEnable", "1"}};
  // ProxyEnable still says 1, so the false below comes from the failing settings: settings that
  // cannot be read count as no proxy.
  settings.fail = true;
  EXPECT_FALSE(access.IsProxyExist());
}

TEST_F(InternetAccessTest, ServerValueIsCutAtColonsOutsideBrackets) {
  const std::optional<std::string> raises;  // the piece is missing
  // A missing value gives two empty strings, while a value that is present but empty raises for
  // both. Pieces after the second are ignored: http=proxy:80;https=other:443 is cut into
  // http=proxy, 80;https=other and 443. With an unpartnered bracket, [::1:3128 is cut at each
  // colon into [, an empty piece, 1 and 3128, so the host is [ and the port is empty.
  const struct {
    std::optional<std::string> server;
    std::optional<std::string> host, port;
  } cases[] = {
      {"10.0.0.5:8080", "10.0.0.5", "8080"},
      {"http=proxy:80;https=other:443", "http=proxy", "80;https=other"},
      {"proxyonly", "proxyonly", raises},
      {"", raises, raises},
      {std::nullopt, "", ""},
      // An IPv6 address keeps its brackets and its colons.
      {"[::1]:3128", "[::1]", "3128"},
      {"[2001:db8::5]:8080", "[2001:db8::5]", "8080"},
      {"[fe80::1%eth0]:3128", "[fe80::1%eth0]", "3128"},
      {"[::1]", "[::1]", raises},
      {"[::1]:", "[::1]", ""},
      {"[::1]:3128:x", "[::1]", "3128"},
      {"http=[::1]:80;https=[::2]:443", "http=[::1]", "80;https=[::2]"},
      // A bracket without its partner is an ordinary character.
      {"[::1:3128", "[", ""},
      {"::1]:3128", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server.value_or("(missing)"));
    // Assigning alone would leave the previous case's server in place for the case where the value
    // is missing.
    settings.values.erase("ProxyServer");
    if (c.server) settings.values["ProxyServer"] = *c.server;
    if (c.host) {
      EXPECT_EQ(access.GetProxyIP(), *c.host);
    } else {
      EXPECT_THROW(access.GetProxyIP(), Failure);
    }
    if (c.port) {
      EXPECT_EQ(access.GetProxyPort(), *c.port);
    } else {
      EXPECT_THROW(access.GetProxyPort(), Failure);
    }
  }
}

TEST_F(InternetAccessTest, AnIPv6ProxyIsHandedToTheTransferWithItsBrackets) {
  http.answerAll(std::string("body"));
  settings.values = {{"ProxyEnable", "1"}, {"ProxyServer", "[::1]:3128"}};
  std::string body;
  access.OpenURL("http://a/", [&](FetchResult r) { body = r.body; });
  EXPECT_EQ(body, "body");
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(http.requests[0].accessType, HttpTransfer::kNamedProxy);
  // Host and port are cut apart and joined again, so brackets lost on the way would show here.
  EXPECT_EQ(http.requests[0].proxy, "[::1]:3128");
}

TEST_F(InternetAccessTest, EveryFetchReadsTheSettingsAnew) {
  http.answerAll(std::string("body"));
  settings.values = {{"ProxyEnable", "1"}, {"ProxyServer", "proxy.test:3128"}};
  std::string body;
  access.OpenURL("http://a/", [&](FetchResult r) { body = r.body; });
  EXPECT_EQ(body, "body");
  // ProxyServer stays set; the switch alone turns the second request into a direct one.
  settings.values["ProxyEnable"] = "0";
  access.OpenURL("http://b/", [](FetchResult) {});
  // Enabled without a server value: the proxy text names no proxy at all.
  settings.values = {{"ProxyEnable", "1"}};
  access.OpenURL("http://c/", [](FetchResult) {});
  ASSERT_EQ(http.requests.size(), 3u);
  EXPECT_EQ(http.requests[0].accessType, HttpTransfer::kNamedProxy);
  EXPECT_EQ(http.requests[0].proxy, "proxy.test:3128");
  EXPECT_EQ(http.requests[1].accessType, HttpTransfer::kDirect);
  EXPECT_EQ(http.requests[1].proxy, "proxy.test:3128");  // left as it was
  EXPECT_EQ(http.requests[2].accessType, HttpTransfer::kNamedProxy);
  EXPECT_EQ(http.requests[2].proxy, ":");
}

TEST_F(InternetAccessTest, HostWithoutPortFailsTheFetchBeforeItIsMade) {
  settings.values = {{"ProxyEnable", "1"}, {"ProxyServer", "proxy.test"}};
  // The failure goes to the caller as an exception and the completion must not run, so a caller
  // has to handle both ways out.
  EXPECT_THROW(access.OpenURL("http://a/", [](FetchResult) { ADD_FAILURE() << "completed"; }),
               Failure);
  EXPECT_TRUE(http.requests.empty());
}

}  // namespace
}  // namespace mw
