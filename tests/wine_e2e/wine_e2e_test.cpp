// The Windows gadget end to end under Wine: the real program on a test
// desktop with a window manager and a panel holding the notification area,
// against the exchange simulator, driven with real pointer input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "wine_e2e/wine_session.h"

namespace mw {
namespace {

using test::eventually;
using test::FaceState;
using test::WineSession;
using namespace std::chrono_literals;

// 1024 x 768 screen with trayer's 40-pixel panel along the bottom.
constexpr std::array<int, 4> kHome = {1024 - 150, 768 - 40 - 223, 150, 223};

bool connected(const FaceState& f) {
  return f["lblContract"].visible && f["lblContract"].content.find("INR") != std::string::npos;
}

int count(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// The day's logs next to the program: their names, and every line ending in CRLF.
std::vector<std::string> logNames(const WineSession& s) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(s.dir())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("AppLog_") && name.ends_with(".log")) names.push_back(name);
  }
  return names;
}

TEST(WineE2E, StartsAboveThePanelFetchesInOrderAndShowsTheThreeLooks) {
  WineSession s({.simulatorArgs = {"--fault", "config=stall"}});
  // Connecting: the configuration is on its way.
  ASSERT_TRUE(eventually([&] { return s.windowGeometry() == kHome; }, 30s))
      << s.windowGeometry()[0] << "," << s.windowGeometry()[1] << " " << s.file("gadget-0.out");
  EXPECT_TRUE(eventually(
      [&] { return s.face()["lblConnectionStatus"].content == "Trying to connect..."; }));
  s.screenshot("wine-connecting.png");
  s.control("clear");
  s.gadget().stop();

  WineSession t({});
  ASSERT_TRUE(eventually([&] { return connected(t.face()); }, 30s)) << t.file("gadget-0.out");
  EXPECT_EQ(t.windowGeometry(), kHome);
  const FaceState f = t.face();
  EXPECT_EQ(f.platform, "win32");
  EXPECT_FALSE(f["lblConnectionStatus"].visible);
  EXPECT_EQ(f["imgUSD"].content, "images/usd_on");
  const auto requests = t.requests();
  ASSERT_GE(requests.size(), 5u);
  EXPECT_EQ(requests[0], "GET /quellam/mwconfig.xml");
  EXPECT_EQ(requests[1], "GET /quellam/message.txt");
  EXPECT_EQ(requests[2], "GET /quellam/version.txt");
  EXPECT_EQ(requests[3], "GET /quellam/marketwatch?app=kovap&cur=USD");
  t.screenshot("wine-connected.png");

  // The error look, and back. An error status is a failed fetch, logged.
  t.control("fault?doc=feed&kind=status503");
  EXPECT_TRUE(eventually([&] {
    const FaceState g = t.face();
    return g["lblConnectionStatus"].visible &&
           g["lblConnectionStatus"].content == "Error in Connection..." &&
           !g["lblContract"].visible && !g["imgUSD"].enabled;
  }));
  t.screenshot("wine-error.png");
  t.control("clear");
  EXPECT_TRUE(eventually([&] { return connected(t.face()); }, 10s));

  // The fault was logged next to the program, in the day's file, CRLF lines.
  std::vector<std::string> names;
  ASSERT_TRUE(eventually([&] { return (names = logNames(t)).size() == 1; }));
  EXPECT_EQ(names[0].size(), std::string("AppLog_DDMMYYYY.log").size()) << names[0];
  const std::string text = t.file(names[0]);
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(text.ends_with("\r\n"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
  EXPECT_NE(text.find("HTTP 503 Service Unavailable"), std::string::npos) << text;
}

TEST(WineE2E, ACurrencyClickSwitchesTheFeed) {
  WineSession s({});
  ASSERT_TRUE(eventually([&] { return connected(s.face()); }, 30s)) << s.file("gadget-0.out");
  const auto g = s.windowGeometry();
  // The EUR button's centre: (44 + 13, 45 + 6) on the face.
  s.click(g[0] + 57, g[1] + 51);
  ASSERT_TRUE(eventually(
      [&] { return count(s.requests(), "GET /quellam/marketwatch?app=kovap&cur=EUR") >= 1; }));
  EXPECT_TRUE(eventually([&] {
    const FaceState f = s.face();
    return f["lblContract"].content.rfind("EURINR", 0) == 0 &&
           f["imgEUR"].content == "images/euro_on" && f["imgUSD"].content == "images/usd";
  }));
}

TEST(WineE2E, ASecondStartBringsTheFirstBackAndEndsAndCloseEndsTheProgram) {
  WineSession s({});
  ASSERT_TRUE(eventually([&] { return connected(s.face()); }, 30s)) << s.file("gadget-0.out");
  auto g = s.windowGeometry();
  s.click(g[0] + 117, g[1] + 14);  // minimize: to the tray
  ASSERT_TRUE(eventually([&] { return !s.face().windowVisible; }));

  test::ChildProcess& second = s.startGadget();
  int status = -1;
  ASSERT_TRUE(eventually([&] { return second.exited(&status); }, 15s));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(eventually([&] { return s.face().windowVisible; }));
  EXPECT_FALSE(s.gadget(0).exited());
  EXPECT_EQ(count(s.requests(), "GET /quellam/mwconfig.xml"), 1);

  ASSERT_TRUE(eventually([&] { return s.windowGeometry() == kHome; }));
  g = s.windowGeometry();
  s.click(g[0] + 133, g[1] + 14);  // close
  ASSERT_TRUE(eventually([&] { return s.gadget(0).exited(&status); }, 10s));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace mw
