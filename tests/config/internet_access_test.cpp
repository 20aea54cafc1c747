#include "config/internet_access.h"

#include <gtest/gtest.h>

#include "fakes/fake_services.h"

namespace mw {
namespace {

using test::FakeHttp;
using test::FakeInternetSettings;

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
  InternetAccess access{settings, http};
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
  settings.fail = true;
  EXPECT_FALSE(access.IsProxyExist());
}

TEST_F(InternetAccessTest, ServerValueIsCutAtColons) {
  settings.values["ProxyServer"] = "10.0.0.5:8080";
  EXPECT_EQ(access.GetProxyIP(), "10.0.0.5");
  EXPECT_EQ(access.GetProxyPort(), "8080");
  settings.values["ProxyServer"] = "http=proxy:80;https=other:443";
  EXPECT_EQ(access.GetProxyIP(), "http=proxy");
  EXPECT_EQ(access.GetProxyPort(), "80;https=other");
  settings.values["ProxyServer"] = "proxyonly";
  EXPECT_EQ(access.GetProxyIP(), "proxyonly");
  EXPECT_THROW(access.GetProxyPort(), Failure);
  settings.values["ProxyServer"] = "";
  EXPECT_THROW(access.GetProxyIP(), Failure);
  settings.values.erase("ProxyServer");
  EXPECT_EQ(access.GetProxyIP(), "");
  EXPECT_EQ(access.GetProxyPort(), "");
}

TEST_F(InternetAccessTest, EveryFetchReadsTheSettingsAnew) {
  http.answerAll(std::string("body"));
  settings.values = {{"ProxyEnable", "1"}, {"ProxyServer", "proxy.test:3128"}};
  std::string body;
  access.OpenURL("http://a/", [&](FetchResult r) { body = r.body; });
  EXPECT_EQ(body, "body");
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
  EXPECT_THROW(access.OpenURL("http://a/", [](FetchResult) { ADD_FAILURE() << "completed"; }),
               Failure);
  EXPECT_TRUE(http.requests.empty());
}

}  // namespace
}  // namespace mw
