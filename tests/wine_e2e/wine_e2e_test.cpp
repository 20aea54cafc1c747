// The Windows gadget end to end under Wine: the real program on a test
// desktop with a window manager and a panel holding the notification area,
// against the exchange simulator, driven with real pointer input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "harness/desktop_queries.h"
#include "harness/editor_lines.h"
#include "harness/tiny_proxy.h"
#include "wine_e2e/wine_session.h"

namespace mw {
namespace {

using namespace test;
using namespace std::chrono_literals;

// Where the window starts on the 1024 x 768 screen with trayer's 40-pixel
// panel along the bottom: in the corner above the panel, 150 x 223 logical
// pixels. At 150 % the monitor is 682 logical pixels wide (its edges taken
// inward), so the window's right edge is one pixel short of the screen's.
std::array<int, 4> home(const WineSession& s) {
  if (s.dpi() == 144) return {1024 - 1 - 225, 768 - 40 - 335, 225, 335};
  return {1024 - 150, 768 - 40 - 223, 150, 223};
}

int count(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// A point on the face, logical pixels, as device pixels from the window's
// corner.
std::array<int, 2> onFace(const WineSession& s, double x, double y) {
  return {s.scaled(x), s.scaled(y)};
}
// A point of the background picture, which drags the window and opens the
// menu.
std::array<int, 2> background(const WineSession& s) { return onFace(s, 70, 130); }
constexpr int kPanelTop = 768 - 40;

// The icons that trayer's panel has embedded: under Wine, windows of its
// desktop process (explorer.exe) that hold the program's icons.
std::vector<Box> trayIcons(WineSession& s) { return trayIconsOf(s, "explorer.exe"); }

Box theTrayIcon(WineSession& s) {
  std::vector<Box> icons;
  eventually([&] { return (icons = trayIcons(s)).size() == 1; });
  return icons.size() == 1 ? icons[0] : Box{};
}

// The popup menus on show: the program's visible windows other than the face.
std::vector<Box> menus(WineSession& s) {
  const std::string face = s.windowId();
  std::vector<Box> out;
  for (const std::string& id :
       lines(s.x().run("xdotool search --onlyvisible --classname '^zelora-marketwatch.exe$'"))) {
    if (id == face) continue;
    const Box box = boxOf(s, id);
    if (box.width > 1 && box.height > 1) out.push_back(box);
  }
  return out;
}

std::vector<Box> openMenus(WineSession& s, std::size_t count) {
  std::vector<Box> shown;
  eventually([&] { return (shown = menus(s)).size() == count; }, 10s);
  return shown;
}

// Lets go of the left button once the window has followed the pointer to
// `held`, as a hand does: Wine may lose a release that comes while it still
// moves the window it grabbed the pointer for.
void release(WineSession& s, std::array<int, 2> held) {
  const bool followed = eventually(
      [&] {
        const auto g = s.windowGeometry();
        return g[0] == held[0] && g[1] == held[1];
      },
      5s);
  EXPECT_TRUE(followed) << "held at " << s.windowGeometry()[0] << "," << s.windowGeometry()[1];
  s.x().run("xdotool mouseup 1");
}

bool placedAt(WineSession& s, std::array<int, 2> p) {
  const auto h = home(s);
  return s.windowGeometry() == std::array<int, 4>{p[0], p[1], h[2], h[3]};
}

// Whether a menu opened at the pointer: a corner of it at the pointer, or
// moved in from there just as far as the screen's right edge or the panel
// asks (the system keeps a menu on the screen and above the panel).
bool underThePointer(const Box& menu, std::array<int, 2> pointer) {
  const auto near = [](int a, int b) { return a - b <= 2 && b - a <= 2; };
  const bool across = near(menu.x, pointer[0]) || near(menu.x + menu.width, pointer[0]) ||
                      (menu.x < pointer[0] && near(menu.x + menu.width, 1024));
  const bool down = near(menu.y, pointer[1]) || near(menu.y + menu.height, pointer[1]) ||
                    (menu.y < pointer[1] && near(menu.y + menu.height, kPanelTop));
  return across && down;
}

// Every case runs at 100 % and at 150 % display scale.
class WineE2E : public ::testing::TestWithParam<unsigned> {
 protected:
  WineSession::Options withScale(WineSession::Options options) const {
    options.dpi = GetParam();
    return options;
  }
};

// The day's logs next to the program: their names, and every line ending in CRLF.
std::vector<std::string> logNames(const WineSession& s) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(s.dir())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("AppLog_") && name.ends_with(".log")) names.push_back(name);
  }
  return names;
}

TEST_P(WineE2E, StartsAboveThePanelFetchesInOrderAndShowsTheThreeLooks) {
  WineSession s(withScale({.simulatorArgs = {"--fault", "config=stall"}}));
  // Connecting: the configuration is on its way.
  ASSERT_TRUE(eventually([&] { return s.windowGeometry() == home(s); }, 30s))
      << s.windowGeometry()[0] << "," << s.windowGeometry()[1] << " " << s.file("gadget-0.out");
  EXPECT_TRUE(eventually(
      [&] { return s.face()["lblConnectionStatus"].content == "Trying to connect..."; }));
  s.screenshot("wine-connecting.png");
  s.control("clear");
  s.gadget().stop();

  WineSession t(withScale({}));
  ASSERT_TRUE(eventually([&] { return connected(t.face()); }, 30s)) << t.file("gadget-0.out");
  EXPECT_EQ(t.windowGeometry(), home(t));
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

  // A reason phrase that a log viewer would break or reorder: its lines are
  // lines all the same, as a text editor counts them.
  const std::size_t before = test::crlfCount(text);
  t.control("fault?doc=feed&kind=status503-reason");
  EXPECT_TRUE(eventually([&] { return test::crlfCount(t.file(names[0])) > before; }, 10s));
  t.control("clear");
  EXPECT_TRUE(eventually([&] { return connected(t.face()); }, 10s));
  const std::string after = t.file(names[0]);
  EXPECT_EQ(test::editorLineCount(t.dir() / names[0]), test::crlfCount(after)) << after;
}

TEST_P(WineE2E, ACurrencyClickSwitchesTheFeed) {
  WineSession s(withScale({}));
  ASSERT_TRUE(eventually([&] { return connected(s.face()); }, 30s)) << s.file("gadget-0.out");
  const auto g = s.windowGeometry();
  // The EUR button's centre: (44 + 13, 45 + 6) on the face.
  const auto eur = onFace(s, 57, 51);
  s.click(g[0] + eur[0], g[1] + eur[1]);
  ASSERT_TRUE(eventually(
      [&] { return count(s.requests(), "GET /quellam/marketwatch?app=kovap&cur=EUR") >= 1; }));
  EXPECT_TRUE(eventually([&] {
    const FaceState f = s.face();
    return f["lblContract"].content.rfind("EURINR", 0) == 0 &&
           f["imgEUR"].content == "images/euro_on" && f["imgUSD"].content == "images/usd";
  }));
}

TEST_P(WineE2E, ASecondStartBringsTheFirstBackAndEndsAndCloseEndsTheProgram) {
  WineSession s(withScale({}));
  ASSERT_TRUE(eventually([&] { return connected(s.face()); }, 30s)) << s.file("gadget-0.out");
  auto g = s.windowGeometry();
  const auto minimize = onFace(s, 117, 14);
  s.click(g[0] + minimize[0], g[1] + minimize[1]);  // to the tray
  ASSERT_TRUE(eventually([&] { return !s.face().windowVisible; }));

  test::ChildProcess& second = s.startGadget();
  int status = -1;
  ASSERT_TRUE(eventually([&] { return second.exited(&status); }, 15s));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(eventually([&] { return s.face().windowVisible; }));
  EXPECT_FALSE(s.gadget(0).exited());
  EXPECT_EQ(count(s.requests(), "GET /quellam/mwconfig.xml"), 1);

  ASSERT_TRUE(eventually([&] { return s.windowGeometry() == home(s); }));
  g = s.windowGeometry();
  s.click(g[0] + onFace(s, 133, 14)[0], g[1] + onFace(s, 133, 14)[1]);  // close
  ASSERT_TRUE(eventually([&] { return s.gadget(0).exited(&status); }, 10s));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The icon docks in the panel; a left click brings the hidden window back,
// a double click too, a right click opens the menu; the menu opens from the
// face as well, hands a link to the shell, and its Exit ends the program and
// takes the icon away.
TEST_P(WineE2E, TheTrayIconAndTheMenuWorkAndExitTakesTheIconAway) {
  WineSession s(withScale({}));
  ASSERT_TRUE(eventually([&] { return connected(s.face()); }, 30s)) << s.file("gadget-0.out");
  const Box icon = theTrayIcon(s);
  ASSERT_FALSE(icon.id.empty()) << "no icon in the panel";
  EXPECT_GE(icon.y, kPanelTop);

  const auto minimize = onFace(s, 117, 14);
  for (const char* clicks : {"click 1", "click --repeat 2 --delay 80 1"}) {
    const auto g = s.windowGeometry();
    // Right after the icon brought it back, Wine may still be making the
    // window the active one and drop the click: a person clicks again.
    const bool hidden = eventually(
        [&] {
          s.click(g[0] + minimize[0], g[1] + minimize[1]);
          return eventually([&] { return !s.face().windowVisible; }, 3s);
        },
        15s);
    ASSERT_TRUE(hidden) << clicks;
    s.x().run("xdotool mousemove " + at(icon.centre()) + " " + clicks);
    ASSERT_TRUE(eventually([&] {
      return s.face().windowVisible && placedAt(s, {home(s)[0], home(s)[1]});
    })) << clicks;
  }

  // The menu from the face, then from the icon: the same items.
  // Each opens under the pointer that opened it.
  const auto g = s.windowGeometry();
  const auto bg = background(s);
  s.click(g[0] + bg[0], g[1] + bg[1], 3);
  const std::vector<Box> fromFace = openMenus(s, 1);
  ASSERT_EQ(fromFace.size(), 1u);
  EXPECT_GE(fromFace[0].height, 100) << "seven items and three separators";
  EXPECT_TRUE(underThePointer(fromFace[0], {g[0] + bg[0], g[1] + bg[1]}))
      << fromFace[0].x << "," << fromFace[0].y << " " << fromFace[0].width << "x"
      << fromFace[0].height;
  s.screenshot("wine-menu-from-face.png");
  key(s, "Escape");
  ASSERT_TRUE(eventually([&] { return menus(s).empty(); }));
  s.click(icon.centre()[0], icon.centre()[1], 3);
  const std::vector<Box> fromTray = openMenus(s, 1);
  ASSERT_EQ(fromTray.size(), 1u);
  EXPECT_EQ(fromTray[0].height, fromFace[0].height);
  EXPECT_LE(fromTray[0].y + fromTray[0].height, kPanelTop + 1);
  EXPECT_TRUE(underThePointer(fromTray[0], icon.centre()))
      << fromTray[0].x << "," << fromTray[0].y << " " << fromTray[0].width << "x"
      << fromTray[0].height << ", the pointer at " << icon.centre()[0] << "," << icon.centre()[1];
  key(s, "Escape");
  ASSERT_TRUE(eventually([&] { return menus(s).empty(); }));

  // "Quick Links", the second row, opens its submenu; its first link goes
  // to the shell, which hands it to the desktop's opener.
  s.click(g[0] + background(s)[0], g[1] + background(s)[1], 3);
  ASSERT_EQ(openMenus(s, 1).size(), 1u);
  key(s, "Down");
  key(s, "Down");
  key(s, "Right");
  ASSERT_EQ(openMenus(s, 2).size(), 2u);
  s.screenshot("wine-quick-links.png");
  key(s, "Return");
  ASSERT_TRUE(eventually([&] { return !s.file("opened.txt").empty(); }, 15s));
  EXPECT_TRUE(s.file("opened.txt").starts_with("http://")) << s.file("opened.txt");
  EXPECT_TRUE(eventually([&] { return menus(s).empty(); }));

  s.click(icon.centre()[0], icon.centre()[1], 3);
  ASSERT_EQ(openMenus(s, 1).size(), 1u);
  key(s, "x");
  int status = -1;
  ASSERT_TRUE(eventually([&] { return s.gadget().exited(&status); }, 10s));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(eventually([&] { return trayIcons(s).empty(); }));
}

TEST_P(WineE2E, DraggingMovesTheWindowAndSnapsItBackOnTheScreen) {
  WineSession s(withScale({}));
  ASSERT_TRUE(eventually([&] { return connected(s.face()); }, 30s)) << s.file("gadget-0.out");
  ASSERT_TRUE(eventually([&] { return placedAt(s, {home(s)[0], home(s)[1]}); }));
  // Displacements in whole logical pixels at either scale.
  const std::array<int, 2> place = {home(s)[0] - 300, home(s)[1] - 180};
  auto g = s.windowGeometry();
  pressAndMove(s, {g[0] + background(s)[0], g[1] + background(s)[1]}, -300, -180);
  release(s, place);
  ASSERT_TRUE(eventually([&] { return placedAt(s, place); }, 5s))
      << s.windowGeometry()[0] << "," << s.windowGeometry()[1];
  // Dragged partly off the right edge: back on the screen when let go.
  g = s.windowGeometry();
  pressAndMove(s, {g[0] + background(s)[0], g[1] + background(s)[1]}, 360, 0);
  release(s, {g[0] + 360, g[1]});
  EXPECT_TRUE(eventually(
      [&] {
        return placedAt(s, {home(s)[0], place[1]});
      },
      5s))
      << s.windowGeometry()[0] << "," << s.windowGeometry()[1];
}

// While the configuration is on its way the window answers: no menu yet,
// a drag moves it, Close ends the program without waiting for the fetch.
TEST_P(WineE2E, TheWindowAnswersWhileTheConfigurationIsOnItsWay) {
  WineSession s(withScale({.simulatorArgs = {"--fault", "config=stall"}}));
  ASSERT_TRUE(eventually([&] { return placedAt(s, {home(s)[0], home(s)[1]}); }, 30s));
  ASSERT_TRUE(eventually([&] { return s.requests().size() == 1; }));
  auto g = s.windowGeometry();
  s.click(g[0] + background(s)[0], g[1] + background(s)[1], 3);
  EXPECT_TRUE(throughout([&] { return menus(s).empty(); }, 700ms));
  pressAndMove(s, {g[0] + background(s)[0], g[1] + background(s)[1]}, -300, -180);
  release(s, {home(s)[0] - 300, home(s)[1] - 180});
  ASSERT_TRUE(eventually([&] { return placedAt(s, {home(s)[0] - 300, home(s)[1] - 180}); }, 5s));
  g = s.windowGeometry();
  s.click(g[0] + onFace(s, 133, 14)[0], g[1] + onFace(s, 133, 14)[1]);  // close
  int status = -1;
  ASSERT_TRUE(eventually([&] { return s.gadget().exited(&status); }, 5s));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(s.requests(), std::vector<std::string>{"GET /quellam/mwconfig.xml"});
}

// The proxy comes from the user's Internet settings in the registry: every
// fetch goes through it.
TEST_P(WineE2E, TheProxyFromTheRegistryCarriesEveryFetch) {
  WineSession s(withScale({.startGadget = false}));
  const test::TinyProxy proxy(s.sim().port());
  const std::string key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  s.reg("add \"" + key + "\" /v ProxyEnable /t REG_DWORD /d 1 /f");
  s.reg("add \"" + key + "\" /v ProxyServer /t REG_SZ /d " + proxy.address() + " /f");
  s.startGadget();
  const bool shown = eventually([&] { return connected(s.face()); }, 30s);
  s.reg("add \"" + key + "\" /v ProxyEnable /t REG_DWORD /d 0 /f");
  ASSERT_TRUE(shown) << s.file("gadget-0.out");
  const std::string log = proxy.log();
  const std::string target = "http://localhost:" + std::to_string(s.sim().port());
  EXPECT_TRUE(contains(log, target + "/quellam/mwconfig.xml")) << log;
  EXPECT_TRUE(contains(log, target + "/quellam/marketwatch?app=kovap&cur=USD")) << log;
}

// Every fetch belongs to the step that asked for it, as on Linux
// (tests/e2e/desktop_e2e_test.cpp, FetchOwnersE2E).
// The EUR button's centre: (44 + 13, 45 + 6) on the face.
void clickEur(WineSession& s) {
  const auto g = s.windowGeometry();
  const auto eur = onFace(s, 57, 51);
  s.click(g[0] + eur[0], g[1] + eur[1]);
}

// The window in its corner with the connecting look, and the configuration
// the one request so far.
bool connectingWhileTheConfigurationIsOnItsWay(WineSession& s) {
  return eventually(
             [&] {
               return placedAt(s, {home(s)[0], home(s)[1]});
             },
             30s) &&
         eventually([&] { return s.requests().size() == 1; }) && eventually([&] {
           return s.face()["lblConnectionStatus"].content == "Trying to connect...";
         });
}

TEST_P(WineE2E, ACurrencyClickWhileTheConfigurationIsOnItsWayComesAfterTheStartup) {
  WineSession s(withScale({.simulatorArgs = {"--fault", "config=delay=3000"}}));
  ASSERT_TRUE(connectingWhileTheConfigurationIsOnItsWay(s)) << s.file("gadget-0.out");
  clickEur(s);

  ASSERT_TRUE(eventually([&] { return showsCurrency(s.face(), "EUR"); }, 20s))
      << s.file("gadget-0.out");
  const std::vector<std::string> requests = s.requests();
  ASSERT_GE(requests.size(), kStartupThenEur.size());
  EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 6), kStartupThenEur);

  const auto g = s.windowGeometry();
  s.click(g[0] + background(s)[0], g[1] + background(s)[1], 3);
  EXPECT_EQ(openMenus(s, 1).size(), 1u);
  key(s, "Escape");
}

// The minimise image while the configuration is on its way is held until
// the start-up has finished, then hides the window, with nothing logged; the
// tray icon brings it back.
TEST_P(WineE2E, TheMinimiseImageWhileTheConfigurationIsOnItsWayHidesAfterTheStartup) {
  WineSession s(withScale({.simulatorArgs = {"--fault", "config=delay=3000"}}));
  ASSERT_TRUE(connectingWhileTheConfigurationIsOnItsWay(s)) << s.file("gadget-0.out");
  const auto g = s.windowGeometry();
  const auto minimize = onFace(s, 117, 14);
  s.click(g[0] + minimize[0], g[1] + minimize[1]);
  EXPECT_TRUE(throughout([&] { return s.face().windowVisible || s.requests().size() > 1; }, 700ms));

  ASSERT_TRUE(eventually([&] { return feedRequestsFor(s, "USD").size() >= 2; }, 20s))
      << s.file("gadget-0.out");
  ASSERT_TRUE(eventually([&] { return !s.face().windowVisible; }));
  EXPECT_TRUE(throughout([&] { return !s.face().windowVisible; }, 1s));
  for (const std::string& name : logNames(s)) EXPECT_EQ(s.file(name), "") << name;

  const Box icon = theTrayIcon(s);
  ASSERT_FALSE(icon.id.empty()) << "no icon in the panel";
  s.click(icon.centre()[0], icon.centre()[1]);
  EXPECT_TRUE(eventually([&] {
    return s.face().windowVisible && placedAt(s, {home(s)[0], home(s)[1]});
  }));
}

// "End task" while the configuration's retry dialog waits is no answer: the
// program ends as any termination ends it, with exit code 0 and no refusal
// line.
TEST_P(WineE2E, TerminationDuringTheRetryDialogIsNoAnswer) {
  WineSession s(withScale({.simulatorArgs = {"--fault", "config=status503"}}));
  ASSERT_TRUE(eventually(
      [&] { return !s.x().run("xdotool search --name 'Corvane Stock Exchange Ltd.'").empty(); },
      30s))
      << s.file("gadget-0.out");
  s.taskkill();
  int status = -1;
  ASSERT_TRUE(eventually([&] { return s.gadget().exited(&status); }, 10s));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string log;
  for (const std::string& name : logNames(s)) log += s.file(name);
  EXPECT_NE(log.find(" : ReadConfigFile : HTTP 503"), std::string::npos) << log;
  EXPECT_EQ(log.find("Config File not found"), std::string::npos) << log;
}

TEST_P(WineE2E, AStalledFeedShowsTheErrorLookWithinSixteenSecondsAndRecovers) {
  WineSession s(withScale({}));
  ASSERT_TRUE(eventually([&] { return connected(s.face()); }, 30s)) << s.file("gadget-0.out");
  const std::size_t before = feedRequestsFor(s, "USD").size();
  s.control("fault?doc=feed&kind=stall");
  ASSERT_TRUE(eventually([&] { return feedRequestsFor(s, "USD").size() > before; }, 10s));
  const auto stalled = std::chrono::steady_clock::now();
  ASSERT_TRUE(eventually([&] { return errorLook(s.face()); }, 17s));
  const auto waited = std::chrono::steady_clock::now() - stalled;
  EXPECT_LE(waited, 16s);
  EXPECT_GE(waited, 14s) << "the fetch failed before its time-out";
  s.control("clear");
  EXPECT_TRUE(eventually([&] { return connected(s.face()); }, 10s));
}

TEST_P(WineE2E, AClickDuringASlowRefreshThatEndsInA503KeepsPolling) {
  WineSession s(withScale({}));
  ASSERT_TRUE(eventually([&] { return connected(s.face()); }, 30s)) << s.file("gadget-0.out");
  s.control("fault?doc=feed&kind=late503=4000");
  const std::size_t before = feedRequestsFor(s, "USD").size();
  ASSERT_TRUE(eventually([&] { return feedRequestsFor(s, "USD").size() > before; }, 10s));
  clickEur(s);
  ASSERT_TRUE(eventually([&] { return !feedRequestsFor(s, "EUR").empty(); }, 5s));
  ASSERT_TRUE(eventually([&] { return errorLook(s.face()); }, 10s));
  const std::size_t retries = feedRequestsFor(s, "EUR").size();
  EXPECT_TRUE(eventually([&] { return feedRequestsFor(s, "EUR").size() >= retries + 2; }, 15s));
  s.control("clear");
  EXPECT_TRUE(eventually([&] { return showsCurrency(s.face(), "EUR"); }, 10s));
}

// Dropping a fetch whose body the server holds open waits for nothing: the
// click's fetch goes out and Exit ends the program at once.
TEST_P(WineE2E, AFetchWhoseBodyIsHeldOpenHoldsUpNeitherAClickNorExit) {
  WineSession s(withScale({}));
  ASSERT_TRUE(eventually([&] { return connected(s.face()); }, 30s)) << s.file("gadget-0.out");
  s.control("fault?doc=feed&kind=hold-body");
  const std::size_t before = feedRequestsFor(s, "USD").size();
  ASSERT_TRUE(eventually([&] { return feedRequestsFor(s, "USD").size() > before; }, 10s));
  clickEur(s);
  EXPECT_TRUE(eventually([&] { return !feedRequestsFor(s, "EUR").empty(); }, 1s));

  const Box icon = theTrayIcon(s);
  ASSERT_FALSE(icon.id.empty());
  s.click(icon.centre()[0], icon.centre()[1], 3);
  ASSERT_EQ(openMenus(s, 1).size(), 1u);
  key(s, "x");
  int status = -1;
  EXPECT_TRUE(eventually([&] { return s.gadget().exited(&status); }, 1s));
  EXPECT_TRUE(eventually([&] { return s.gadget().exited(&status); }, 10s));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

INSTANTIATE_TEST_SUITE_P(Scales, WineE2E, ::testing::Values(96U, 144U),
                         [](const auto& scale) { return "dpi" + std::to_string(scale.param); });

}  // namespace
}  // namespace mw
