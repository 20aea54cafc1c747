#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>
#include <set>

#include "e2e/gadget_session.h"

namespace mw {
namespace {

using test::eventually;
using test::FaceState;
using test::GadgetSession;

int count(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

bool connected(const FaceState& f) {
  return f["lblContract"].visible && f["lblContract"].content.find("INR") != std::string::npos;
}

TEST(StartupE2E, WindowSitsAboveTheTaskbarAndShowsLiveQuotes) {
  GadgetSession s({});
  ASSERT_TRUE(eventually([&] { return connected(s.face()); })) << s.file("gadget-0.out");
  const FaceState f = s.face();
  // 1024 x 768 screen, trayer's 40-pixel panel along the bottom.
  EXPECT_EQ(s.windowGeometry(), (std::array<int, 4>{1024 - 150, 768 - 40 - 223, 150, 223}));
  EXPECT_FALSE(f["lblConnectionStatus"].visible);
  EXPECT_EQ(f["imgUSD"].content, ":/images/usd_on.svg");

  // What the window manager sees: on top, no taskbar entry, no frame.
  const std::string id = s.windowId();
  ASSERT_FALSE(id.empty());
  const std::string state = s.x().run("xprop -id " + id + " _NET_WM_STATE");
  EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
  EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
  const std::string geometry = s.x().run("xwininfo -id " + id);
  EXPECT_NE(geometry.find("Width: 150"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Height: 223"), std::string::npos) << geometry;

  // Configuration, message, version, then the feed twice for the default currency.
  const auto requests = s.requests();
  ASSERT_GE(requests.size(), 5u);
  EXPECT_EQ(requests[0], "GET /quellam/mwconfig.xml");
  EXPECT_EQ(requests[1], "GET /quellam/message.txt");
  EXPECT_EQ(requests[2], "GET /quellam/version.txt");
  EXPECT_EQ(requests[3], "GET /quellam/marketwatch?app=kovap&cur=USD");
  EXPECT_EQ(requests[4], "GET /quellam/marketwatch?app=kovap&cur=USD");
  s.screenshot("connected.png");
}

TEST(StartupE2E, ContractsAndFooterRotate) {
  GadgetSession s({});
  ASSERT_TRUE(eventually([&] { return connected(s.face()); }));
  std::set<std::string> contracts, headings;
  eventually([&] {
    const FaceState f = s.face();
    contracts.insert(f["lblContract"].content);
    headings.insert(f["lblHeading"].content);
    return contracts.size() >= 3 && headings.size() >= 3;
  });
  EXPECT_GE(contracts.size(), 3u);  // USD has four contracts
  EXPECT_EQ(headings, (std::set<std::string>{"Total Value (In Crores)", "Total Volume (In Lots)",
                                             "RBI Reference Rate"}));
  // The refresh comes back for more.
  EXPECT_TRUE(eventually([&] { return count(s.requests(), "GET /quellam/marketwatch") >= 4; }));
}

TEST(StartupE2E, CurrencyButtonSwitchesTheFeed) {
  GadgetSession s({});
  ASSERT_TRUE(eventually([&] { return connected(s.face()); }));
  const auto g0 = s.windowGeometry();
  // The EUR button's centre: (44 + 13, 45 + 6) on the face.
  s.x().run("xdotool mousemove " + std::to_string(g0[0] + 57) + " " + std::to_string(g0[1] + 51) +
            " click 1");
  ASSERT_TRUE(eventually(
      [&] { return count(s.requests(), "GET /quellam/marketwatch?app=kovap&cur=EUR") >= 1; }));
  EXPECT_TRUE(eventually([&] {
    const FaceState g = s.face();
    return g["lblContract"].content.rfind("EURINR", 0) == 0 &&
           g["lblFooterDate"].content.find("EURINR") != std::string::npos;
  }));
  const FaceState g = s.face();
  EXPECT_EQ(g["imgEUR"].content, ":/images/euro_on.svg");
  EXPECT_EQ(g["imgUSD"].content, ":/images/usd.svg");
}

TEST(StartupE2E, FaultBringsTheErrorLookAndClearingItBringsQuotesBack) {
  GadgetSession s({});
  ASSERT_TRUE(eventually([&] { return connected(s.face()); }));
  for (const char* kind : {"html", "drop"}) {
    s.control(std::string("fault?doc=feed&kind=") + kind);
    EXPECT_TRUE(eventually([&] {
      const FaceState f = s.face();
      return f["lblConnectionStatus"].visible &&
             f["lblConnectionStatus"].content == "Error in Connection..." &&
             !f["lblContract"].visible && !f["imgUSD"].enabled;
    })) << kind;
    s.screenshot(std::string("error-") + kind + ".png");
    s.control("clear");
    // Back within one reconnection period (800 ms here), with a margin.
    EXPECT_TRUE(eventually([&] { return connected(s.face()); }, std::chrono::seconds(5))) << kind;
    EXPECT_TRUE(s.face()["imgUSD"].enabled);
  }
}

TEST(StartupE2E, UnreadableConfigurationShowsTheRetryDialogAndEndsOnNo) {
  GadgetSession s({.simulatorArgs = {"--fault", "config=html"}});
  ASSERT_TRUE(eventually([&] { return !s.windowId("Corvane Stock Exchange Ltd.").empty(); }))
      << s.file("gadget-0.out");
  s.screenshot("config-dialog.png");
  // The title stands exactly as given, with nothing appended.
  const std::string dialog = s.windowId("Corvane Stock Exchange Ltd.");
  EXPECT_EQ(s.x().run("xdotool getwindowname " + dialog), "Corvane Stock Exchange Ltd.\n");
  // The window stays in its corner with the connecting look while the dialog waits.
  const FaceState f = s.face();
  EXPECT_TRUE(f["lblConnectionStatus"].visible);
  EXPECT_EQ(f["lblConnectionStatus"].content, "Trying to connect...");
  // No: the gadget ends and leaves one line in its folder's log.
  s.x().run("xdotool search --name 'Corvane Stock Exchange Ltd.' windowactivate --sync key n");
  int status = 0;
  ASSERT_TRUE(eventually([&] { return s.gadget().exited(&status); }));
  // Ended without its configuration: a failure to whoever started it.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
  bool logged = false;
  for (const auto& e : std::filesystem::directory_iterator(s.dir())) {
    if (e.path().filename().string().rfind("AppLog_", 0) == 0) {
      logged =
          s.file(e.path().filename().string())
              .find("Config File not found: MWConfig.xml : ERROR:  : \r\n") != std::string::npos;
    }
  }
  EXPECT_TRUE(logged);
}

// A termination while the dialog waits is no answer: the gadget ends as any
// termination ends it, with exit code 0 and no refusal line.
TEST(StartupE2E, TerminationDuringTheRetryDialogIsNoAnswer) {
  GadgetSession s({.simulatorArgs = {"--fault", "config=status503"}});
  ASSERT_TRUE(eventually([&] { return !s.windowId("Corvane Stock Exchange Ltd.").empty(); }))
      << s.file("gadget-0.out");
  const std::optional<int> status = s.gadget().signalAndWait(SIGTERM);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  std::string log;
  for (const auto& e : std::filesystem::directory_iterator(s.dir())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("AppLog_", 0) == 0) log += s.file(name);
  }
  // The failed fetch, and nothing after it.
  EXPECT_NE(log.find(" : ReadConfigFile : HTTP 503"), std::string::npos) << log;
  EXPECT_EQ(log.find("Config File not found"), std::string::npos) << log;
}

TEST(StartupE2E, SecondStartActivatesTheFirstAndEnds) {
  GadgetSession s({});
  ASSERT_TRUE(eventually([&] { return connected(s.face()); }));
  const auto before = s.requests().size();
  auto& second = s.startGadget();
  int status = 0;
  ASSERT_TRUE(eventually([&] { return second.exited(&status); }, std::chrono::seconds(10)));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(s.gadget(0).exited());
  // The second instance fetched nothing and left one window on the screen.
  const auto after = s.requests();
  EXPECT_EQ(count(std::vector<std::string>(after.begin() + static_cast<long>(before), after.end()),
                  "GET /quellam/mwconfig.xml"),
            0);
  const std::string windows =
      s.x().run("xdotool search --onlyvisible --name 'Zelora Market Watch'");
  EXPECT_EQ(std::count(windows.begin(), windows.end(), '\n'), 1) << windows;
}

}  // namespace
}  // namespace mw
