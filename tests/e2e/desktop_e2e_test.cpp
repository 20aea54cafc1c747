// The tray icon, the popup menu, the links and dragging of the real gadget,
// driven with real pointer and key input on an X desktop with a window
// manager and a panel that hosts the notification area.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/gadget_session.h"
#include "harness/desktop_queries.h"

namespace mw {
namespace {

using namespace test;
using namespace std::chrono_literals;

// 1024 x 768 screen with trayer's 40-pixel panel along the bottom: the
// gadget's home corner.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kPanelTop = kScreenHeight - 40;
constexpr std::array<int, 2> kHome = {kScreenWidth - 150, kPanelTop - 223};
// A point of the background picture, which drags the window and opens the menu.
constexpr std::array<int, 2> kBackground = {70, 130};

// The gadget's windows that trayer's panel has embedded and shows.
std::vector<Box> trayIcons(GadgetSession& s) { return trayIconsOf(s, "zelora-marketwatch"); }

// The popup menus the gadget shows: its visible windows other than the face,
// the tray icon and tooltips.
std::vector<Box> menus(GadgetSession& s) {
  const std::string face = s.windowId();
  std::vector<std::string> icons;
  for (const Box& icon : trayIcons(s)) icons.push_back(icon.id);
  std::vector<Box> out;
  for (const std::string& id :
       lines(s.x().run("xdotool search --onlyvisible --classname '^zelora-marketwatch$'"))) {
    if (id == face || std::find(icons.begin(), icons.end(), id) != icons.end()) continue;
    if (contains(s.x().run("xprop -id " + id + " _NET_WM_WINDOW_TYPE"), "TOOLTIP")) continue;
    out.push_back(boxOf(s, id));
  }
  std::sort(out.begin(), out.end(), [](const Box& a, const Box& b) { return a.id < b.id; });
  return out;
}

// Every visible window of the gadget, for failure messages.
std::string windowsOnShow(GadgetSession& s) {
  std::string out;
  for (const std::string& id :
       lines(s.x().run("xdotool search --onlyvisible --classname '^zelora-marketwatch$'"))) {
    std::stringstream box;
    box << boxOf(s, id);
    out += "\n  " + box.str() + " " + s.x().run("xprop -id " + id + " _NET_WM_WINDOW_TYPE");
  }
  return out;
}

// Waits for exactly `count` menus to be open and gives them.
std::vector<Box> openMenus(GadgetSession& s, std::size_t count) {
  std::vector<Box> shown;
  eventually(
      [&] {
        shown = menus(s);
        return shown.size() == count;
      },
      10s);
  return shown;
}

Box theTrayIcon(GadgetSession& s) {
  std::vector<Box> icons;
  eventually([&] {
    icons = trayIcons(s);
    return icons.size() == 1;
  });
  return icons.size() == 1 ? icons[0] : Box{};
}

std::array<int, 2> onFace(const std::array<int, 4>& window, std::array<int, 2> p) {
  return {window[0] + p[0], window[1] + p[1]};
}

void click(GadgetSession& s, std::array<int, 2> p, int button) {
  s.x().run("xdotool mousemove " + at(p) + " click " + std::to_string(button));
}

// Right-clicks at p until a menu opens, and gives it. A right-click that
// comes while the desktop still closes the last menu (its pointer grab not
// yet given back) opens nothing; a person clicks again after a moment, and
// so does this, never while a menu is open.
std::vector<Box> menuOpenedBy(GadgetSession& s, std::array<int, 2> p) {
  std::vector<Box> shown;
  eventually([&] { return menus(s).empty(); }, 5s);
  for (int attempt = 0; attempt < 10; ++attempt) {
    click(s, p, 3);
    const bool opened = eventually(
        [&] {
          shown = menus(s);
          return shown.size() == 1;
        },
        1s);
    // One that came late, or more than one: no second click.
    if (opened || !(shown = menus(s)).empty()) break;
  }
  return shown;
}

void release(GadgetSession& s) { s.x().run("xdotool mouseup 1"); }

bool placedAt(GadgetSession& s, std::array<int, 2> p) {
  return s.windowGeometry() == std::array<int, 4>{p[0], p[1], 150, 223};
}

bool onTop(GadgetSession& s) {
  const std::string id = s.windowId();
  return !id.empty() &&
         contains(s.x().run("xprop -id " + id + " _NET_WM_STATE"), "_NET_WM_STATE_ABOVE");
}

bool hidden(GadgetSession& s) {
  const FaceState f = s.face();
  return f.valid && !f.windowVisible && s.windowId().empty();
}

// Cuts a box out of a screenshot, kept with the screenshots for a look.
void cropOut(GadgetSession& s, const std::string& from, const Box& box, int margin,
             const std::string& name) {
  const std::string geometry = std::to_string(box.width + 2 * margin) + "x" +
                               std::to_string(box.height + 2 * margin) + "+" +
                               std::to_string(std::max(0, box.x - margin)) + "+" +
                               std::to_string(std::max(0, box.y - margin));
  const auto target = s.dir() / name;
  test::commandOutput("convert '" + (s.dir() / from).string() + "' -crop " + geometry +
                      " +repage '" + target.string() + "'");
  ASSERT_TRUE(std::filesystem::exists(target)) << name;
  if (const char* keep = std::getenv("MW_E2E_SCREENSHOTS")) {
    std::filesystem::copy_file(target, std::filesystem::path(keep) / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

class DesktopE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(eventually([&] { return connected(s.face()); })) << s.file("gadget-0.out");
    ASSERT_TRUE(eventually([&] { return placedAt(s, kHome); }));
  }

  std::string page(const std::string& name) { return s.sim().url("/pages/" + name); }

  GadgetSession s{{}};
};

TEST_F(DesktopE2E, TrayIconBringsBackTheHiddenWindowWhereItWasAndOnTop) {
  const Box icon = theTrayIcon(s);
  ASSERT_FALSE(icon.id.empty()) << "no icon in the panel";
  EXPECT_GE(icon.y, kPanelTop) << icon;
  EXPECT_LE(icon.bottom(), kScreenHeight) << icon;
  EXPECT_LE(icon.right(), kScreenWidth) << icon;

  // Away from the home corner, so that the place it comes back to tells.
  const std::array<int, 2> place = {kHome[0] - 300, kHome[1] - 200};
  pressAndMove(s, onFace(s.windowGeometry(), kBackground), -300, -200);
  release(s);
  ASSERT_TRUE(eventually([&] { return placedAt(s, place); }));

  // The minimize image (112, 10, 11 x 9) hides the window; the icon stays.
  click(s, onFace(s.windowGeometry(), {117, 14}), 1);
  ASSERT_TRUE(eventually([&] { return hidden(s); }));
  EXPECT_EQ(trayIcons(s).size(), 1u);

  click(s, icon.centre(), 1);
  ASSERT_TRUE(eventually([&] { return s.face().windowVisible && placedAt(s, place); }))
      << "at " << s.windowGeometry()[0] << "," << s.windowGeometry()[1];
  EXPECT_TRUE(onTop(s));

  // The menu's minimize and restore follow the window: each is chosen by its
  // mnemonic, and a disabled one would leave the menu open and do nothing.
  ASSERT_EQ(menuOpenedBy(s, icon.centre()).size(), 1u) << windowsOnShow(s);
  key(s, "n");
  ASSERT_TRUE(eventually([&] { return hidden(s) && menus(s).empty(); }));
  ASSERT_EQ(menuOpenedBy(s, icon.centre()).size(), 1u) << windowsOnShow(s);
  key(s, "r");
  ASSERT_TRUE(eventually([&] { return s.face().windowVisible && placedAt(s, place); }));
  EXPECT_TRUE(onTop(s));
  EXPECT_TRUE(eventually([&] { return menus(s).empty(); }));
  // Restore is disabled again: its key leaves the menu open, and minimize,
  // chosen next in the same menu, still hides the window.
  ASSERT_EQ(menuOpenedBy(s, icon.centre()).size(), 1u) << windowsOnShow(s);
  key(s, "r");
  key(s, "n");
  EXPECT_TRUE(eventually([&] { return hidden(s); }));
}

TEST_F(DesktopE2E, RightClickOnTheFaceOrTheTrayIconOpensTheMenuAtThePointer) {
  const std::array<int, 2> pointer = onFace(s.windowGeometry(), kBackground);
  const std::vector<Box> fromFace = menuOpenedBy(s, pointer);
  ASSERT_EQ(fromFace.size(), 1u) << windowsOnShow(s);
  const Box& menu = fromFace[0];
  // Qt keeps it on the screen, so a corner of it sits at the pointer.
  EXPECT_TRUE(menu.near(pointer, 2)) << menu;
  EXPECT_TRUE(menu.x >= 0 && menu.right() <= kScreenWidth && menu.bottom() <= kPanelTop) << menu;
  EXPECT_GE(menu.height, 100) << "seven items and three separators";
  s.screenshot("menu-from-face.png");
  cropOut(s, "menu-from-face.png", menu, 4, "menu-from-face-crop.png");
  // A right press is no drag.
  EXPECT_TRUE(placedAt(s, kHome));

  key(s, "Escape");
  ASSERT_TRUE(eventually([&] { return menus(s).empty(); }));

  const Box icon = theTrayIcon(s);
  ASSERT_FALSE(icon.id.empty());
  const std::vector<Box> fromTray = menuOpenedBy(s, icon.centre());
  ASSERT_EQ(fromTray.size(), 1u);
  // The same item set; above the panel the pointer is on.
  EXPECT_EQ(fromTray[0].width, menu.width);
  EXPECT_EQ(fromTray[0].height, menu.height);
  EXPECT_TRUE(fromTray[0].near(icon.centre(), 40)) << fromTray[0];
  EXPECT_LE(fromTray[0].bottom(), kPanelTop) << fromTray[0];
  s.screenshot("menu-from-tray.png");
  cropOut(s, "menu-from-tray.png", fromTray[0], 4, "menu-from-tray-crop.png");
  key(s, "Escape");
  ASSERT_TRUE(eventually([&] { return menus(s).empty(); }));

  // The clickable images are not routed: a right press on one opens nothing.
  for (const std::array<int, 2> image : {std::array<int, 2>{25, 51}, {37, 150}, {117, 14}}) {
    click(s, onFace(s.windowGeometry(), image), 3);
    EXPECT_TRUE(throughout([&] { return menus(s).empty() && s.face().windowVisible; }, 700ms))
        << image[0] << "," << image[1];
  }
  EXPECT_EQ(s.file("opened.txt"), "");
}

TEST_F(DesktopE2E, LinksHandTheExchangePagesToTheBrowser) {
  const std::vector<Box> top = menuOpenedBy(s, onFace(s.windowGeometry(), kBackground));
  ASSERT_EQ(top.size(), 1u);
  // "Quick Links", the second row, opens its submenu with the first link,
  // "Market Data", active.
  key(s, "Down");
  key(s, "Down");
  key(s, "Right");
  const std::vector<Box> both = openMenus(s, 2);
  ASSERT_EQ(both.size(), 2u);
  const Box sub = both[0].id == top[0].id ? both[1] : both[0];
  EXPECT_GE(sub.height, 6 * 16) << "six links: " << sub;
  s.screenshot("quick-links.png");
  const int left = std::min(sub.x, top[0].x);
  const int upper = std::min(sub.y, top[0].y);
  cropOut(s, "quick-links.png",
          {"", left, upper, std::max(sub.right(), top[0].right()) - left,
           std::max(sub.bottom(), top[0].bottom()) - upper},
          4, "quick-links-crop.png");
  // Chosen with the pointer: the first of the six rows.
  click(s, {sub.centre()[0], sub.y + sub.height / 12}, 1);
  ASSERT_TRUE(eventually([&] { return !s.file("opened.txt").empty(); }));
  EXPECT_TRUE(eventually([&] { return menus(s).empty(); }));

  // The first row, the exchange's site, by the keyboard.
  ASSERT_EQ(menuOpenedBy(s, onFace(s.windowGeometry(), kBackground)).size(), 1u)
      << windowsOnShow(s);
  key(s, "Down");
  key(s, "Return");
  ASSERT_TRUE(eventually([&] { return lines(s.file("opened.txt")).size() == 2; }));

  // The chart (32, 145, 11 x 11) and news (11, 145, 16 x 11) buttons.
  click(s, onFace(s.windowGeometry(), {37, 150}), 1);
  ASSERT_TRUE(eventually([&] { return lines(s.file("opened.txt")).size() == 3; }));
  click(s, onFace(s.windowGeometry(), {19, 150}), 1);
  ASSERT_TRUE(eventually([&] { return lines(s.file("opened.txt")).size() == 4; }));

  EXPECT_EQ(lines(s.file("opened.txt")),
            (std::vector<std::string>{page("market"), page("site"), page("charts"), page("news")}));
  EXPECT_TRUE(s.face().windowVisible);
  EXPECT_TRUE(placedAt(s, kHome));
}

TEST_F(DesktopE2E, ExitEndsTheProgramAndTakesTheIconAway) {
  const Box icon = theTrayIcon(s);
  ASSERT_FALSE(icon.id.empty());
  ASSERT_EQ(menuOpenedBy(s, icon.centre()).size(), 1u) << windowsOnShow(s);
  key(s, "x");
  int status = -1;
  ASSERT_TRUE(eventually([&] { return s.gadget().exited(&status); }, 10s));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(eventually([&] { return trayIcons(s).empty(); }));
  EXPECT_EQ(s.windowId(), "");
  // An empty panel, not a missing one.
  EXPECT_FALSE(lines(s.x().run("xdotool search --classname '^panel$'")).empty());
}

TEST_F(DesktopE2E, DraggingMovesTheWindowAndSnapsItBackOnTheScreen) {
  struct Drag {
    const char* what;
    int dx, dy;
    std::array<int, 2> dropped;
  };
  // Each drag starts where the one before left the window.
  const Drag drags[] = {
      {"to the middle", -300, -200, {kHome[0] - 300, kHome[1] - 200}},
      {"past the right edge", 350, 0, {kHome[0], kHome[1] - 200}},
      {"down over the panel", 0, 300, kHome},
      {"past the left edge", -900, -300, {0, kHome[1] - 300}},
      {"above the top", 0, -300, {0, 0}},
  };
  for (const Drag& d : drags) {
    const std::array<int, 4> from = s.windowGeometry();
    pressAndMove(s, onFace(from, kBackground), d.dx, d.dy);
    // While the button is down the grabbed point stays under the pointer.
    EXPECT_TRUE(eventually(
        [&] {
          return placedAt(s, {from[0] + d.dx, from[1] + d.dy});
        },
        5s))
        << d.what << ": at " << s.windowGeometry()[0] << "," << s.windowGeometry()[1];
    release(s);
    EXPECT_TRUE(eventually([&] { return placedAt(s, d.dropped); }, 5s))
        << d.what << ": at " << s.windowGeometry()[0] << "," << s.windowGeometry()[1];
  }

  // A press on a currency image starts no drag: a real drag after it moves
  // the window by its own displacement only.
  const std::array<int, 4> from = s.windowGeometry();
  pressAndMove(s, onFace(from, {25, 51}), 300, 200);
  release(s);
  pressAndMove(s, onFace(from, kBackground), 100, 100);
  release(s);
  EXPECT_TRUE(eventually(
      [&] {
        return placedAt(s, {from[0] + 100, from[1] + 100});
      },
      5s))
      << "at " << s.windowGeometry()[0] << "," << s.windowGeometry()[1];
  EXPECT_TRUE(onTop(s));
}

std::size_t feedRequests(GadgetSession& s) {
  std::size_t n = 0;
  for (const std::string& r : s.requests()) n += contains(r, "/quellam/marketwatch");
  return n;
}

// Exit through the tray's menu; the program must not wait for a fetch.
void exitThroughTheTray(GadgetSession& s, std::chrono::milliseconds limit = 3s) {
  const Box icon = theTrayIcon(s);
  ASSERT_FALSE(icon.id.empty());
  ASSERT_EQ(menuOpenedBy(s, icon.centre()).size(), 1u) << windowsOnShow(s);
  key(s, "x");
  int status = -1;
  // Far below the transfer's 60-second time-out: the stalled fetch is dropped.
  ASSERT_TRUE(eventually([&] { return s.gadget().exited(&status); }, limit));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(eventually([&] { return trayIcons(s).empty(); }));
}

// While a feed fetch waits on a stalled server the window answers: it drags
// and snaps back, its menu opens from the face and from the tray, it hides
// to the tray and comes back, and Exit ends it.
TEST_F(DesktopE2E, TheWindowAnswersWhileAFeedFetchWaitsOnAStalledServer) {
  const std::size_t before = feedRequests(s);
  s.control("fault?doc=feed&kind=stall");
  ASSERT_TRUE(eventually([&] { return feedRequests(s) > before; }, 10s));
  const std::size_t stalled = feedRequests(s);

  const std::array<int, 2> place = {kHome[0] - 300, kHome[1] - 200};
  pressAndMove(s, onFace(s.windowGeometry(), kBackground), -300, -200);
  release(s);
  ASSERT_TRUE(eventually([&] { return placedAt(s, place); }, 5s));
  pressAndMove(s, onFace(s.windowGeometry(), kBackground), 350, 0);
  release(s);
  ASSERT_TRUE(eventually(
      [&] {
        return placedAt(s, {kHome[0], place[1]});
      },
      5s))
      << "snapped back to " << s.windowGeometry()[0] << "," << s.windowGeometry()[1];

  ASSERT_EQ(menuOpenedBy(s, onFace(s.windowGeometry(), kBackground)).size(), 1u)
      << windowsOnShow(s);
  key(s, "Escape");
  ASSERT_TRUE(eventually([&] { return menus(s).empty(); }));

  click(s, onFace(s.windowGeometry(), {117, 14}), 1);  // minimize
  ASSERT_TRUE(eventually([&] { return hidden(s); }));
  click(s, theTrayIcon(s).centre(), 1);
  ASSERT_TRUE(eventually([&] { return s.face().windowVisible && !s.windowId().empty(); }));

  // The refresh and retry ticks that fell due meanwhile started no second fetch.
  EXPECT_EQ(feedRequests(s), stalled);
  exitThroughTheTray(s);
}

// The same while the configuration is on its way at start: no menu yet, so
// a right-click does nothing; the window drags, and Close ends the program.
TEST(DesktopStallE2E, TheWindowAnswersWhileTheConfigurationIsOnItsWay) {
  GadgetSession s({.simulatorArgs = {"--fault", "config=stall"}});
  ASSERT_TRUE(eventually([&] { return placedAt(s, kHome); })) << s.file("gadget-0.out");
  ASSERT_TRUE(eventually([&] { return s.requests().size() == 1; }));
  // The face file is written ten times a second, so it may trail the request.
  EXPECT_TRUE(eventually([&] {
    return s.face()["lblConnectionStatus"].content == "Trying to connect...";
  })) << s.face()["lblConnectionStatus"].content;

  click(s, onFace(s.windowGeometry(), kBackground), 3);
  EXPECT_TRUE(throughout([&] { return menus(s).empty(); }, 700ms));
  pressAndMove(s, onFace(s.windowGeometry(), kBackground), -300, -200);
  release(s);
  ASSERT_TRUE(eventually([&] { return placedAt(s, {kHome[0] - 300, kHome[1] - 200}); }, 5s));

  click(s, onFace(s.windowGeometry(), {133, 14}), 1);  // close
  int status = -1;
  ASSERT_TRUE(eventually([&] { return s.gadget().exited(&status); }, 3s));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(s.requests(), std::vector<std::string>{"GET /quellam/mwconfig.xml"});
}

// A configuration of millions of elements, just under 8 MiB, is read as the
// normal one is, off the window's thread, and the start-up goes on to the
// quotes.
TEST(DesktopStallE2E, AConfigurationOfMillionsOfElementsIsReadAndTheQuotesFollow) {
  GadgetSession s({.simulatorArgs = {"--fault", "config=many-elements"}});
  ASSERT_TRUE(eventually([&] { return placedAt(s, kHome); })) << s.file("gadget-0.out");
  ASSERT_TRUE(eventually([&] { return showsCurrency(s.face(), "USD"); }, 15s))
      << s.file("gadget-0.out");
  const std::vector<std::string> requests = s.requests();
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 4),
            std::vector<std::string>(kStartupThenEur.begin(), kStartupThenEur.begin() + 4));
  exitThroughTheTray(s);
}

// The middle of the EUR button (44, 45, 27 x 13 pixels).
constexpr std::array<int, 2> kEurButton = {57, 51};

// Every daily log file of the gadget's folder, one after the other.
std::string logText(const GadgetSession& s) {
  std::string text;
  for (const auto& entry : std::filesystem::directory_iterator(s.dir())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("AppLog_")) text += s.file(name);
  }
  return text;
}

// The window in its corner with the connecting look, and the configuration
// the one request so far.
bool connectingWhileTheConfigurationIsOnItsWay(GadgetSession& s) {
  return eventually([&] { return placedAt(s, kHome); }) &&
         eventually([&] { return s.requests().size() == 1; }) && eventually([&] {
           return s.face()["lblConnectionStatus"].content == "Trying to connect...";
         });
}

// A click on a currency while the configuration is on its way belongs to no
// fetch of the start-up: the whole start-up runs, then the click.
TEST(FetchOwnersE2E, ACurrencyClickWhileTheConfigurationIsOnItsWayComesAfterTheStartup) {
  GadgetSession s({.simulatorArgs = {"--fault", "config=delay=3000"}});
  ASSERT_TRUE(connectingWhileTheConfigurationIsOnItsWay(s)) << s.file("gadget-0.out");
  click(s, onFace(s.windowGeometry(), kEurButton), 1);

  ASSERT_TRUE(eventually([&] { return showsCurrency(s.face(), "EUR"); }, 15s))
      << s.file("gadget-0.out");
  const std::vector<std::string> requests = s.requests();
  ASSERT_GE(requests.size(), kStartupThenEur.size());
  EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 6), kStartupThenEur);

  EXPECT_EQ(menuOpenedBy(s, onFace(s.windowGeometry(), kBackground)).size(), 1u)
      << windowsOnShow(s);
  key(s, "Escape");
}

// The minimise image clicked while the configuration is on its way needs the
// menu, which the start-up builds at its end: it is held, and the window
// hides once the start-up has finished, with nothing logged; the tray icon
// brings it back.
TEST(FetchOwnersE2E, TheMinimiseImageWhileTheConfigurationIsOnItsWayHidesAfterTheStartup) {
  GadgetSession s({.simulatorArgs = {"--fault", "config=delay=3000"}});
  ASSERT_TRUE(connectingWhileTheConfigurationIsOnItsWay(s)) << s.file("gadget-0.out");
  click(s, onFace(s.windowGeometry(), {117, 14}), 1);  // minimize
  // Shown for as long as the configuration is on its way.
  EXPECT_TRUE(throughout([&] { return !hidden(s) || s.requests().size() > 1; }, 700ms));

  ASSERT_TRUE(eventually([&] { return feedRequests(s) >= 2 && connected(s.face()); }, 15s))
      << s.file("gadget-0.out");
  ASSERT_TRUE(eventually([&] { return hidden(s); }));
  EXPECT_TRUE(throughout([&] { return hidden(s); }, 1s));
  EXPECT_EQ(logText(s), "");

  click(s, theTrayIcon(s).centre(), 1);
  EXPECT_TRUE(eventually([&] { return s.face().windowVisible && placedAt(s, kHome); }));
}

// A quote must not look live for long when it is not: a feed fetch that
// stalls fails after 15 s, shows the error look, and the retries take over.
TEST(FetchOwnersE2E, AStalledFeedShowsTheErrorLookWithinSixteenSecondsAndRecovers) {
  GadgetSession s({});
  ASSERT_TRUE(eventually([&] { return connected(s.face()); })) << s.file("gadget-0.out");
  const std::size_t before = feedRequests(s);
  s.control("fault?doc=feed&kind=stall");
  ASSERT_TRUE(eventually([&] { return feedRequests(s) > before; }, 10s));
  const auto stalled = std::chrono::steady_clock::now();
  ASSERT_TRUE(eventually([&] { return errorLook(s.face()); }, 17s));
  const auto waited = std::chrono::steady_clock::now() - stalled;
  EXPECT_LE(waited, 16s);
  EXPECT_GE(waited, 14s) << "the fetch failed before its time-out";
  EXPECT_TRUE(contains(logText(s), "GetConnectionStatus : ")) << logText(s);

  // The retries come every reconnection period (800 ms here) and bring the
  // quotes back once the server answers again.
  s.control("clear");
  ASSERT_TRUE(eventually([&] { return connected(s.face()); }, 5s));
}

// A click while a refresh waits drops that refresh; the click's own fetch
// failing leaves the retries running, and they recover with the feed.
TEST(FetchOwnersE2E, AClickDuringASlowRefreshThatEndsInA503KeepsPolling) {
  GadgetSession s({});
  ASSERT_TRUE(eventually([&] { return connected(s.face()); })) << s.file("gadget-0.out");
  s.control("fault?doc=feed&kind=late503=4000");
  const std::size_t before = feedRequests(s);
  ASSERT_TRUE(eventually([&] { return feedRequests(s) > before; }, 10s));
  click(s, onFace(s.windowGeometry(), kEurButton), 1);
  ASSERT_TRUE(eventually([&] { return !feedRequestsFor(s, "EUR").empty(); }, 5s));
  ASSERT_TRUE(eventually([&] { return errorLook(s.face()); }, 10s));

  // Retries every 800 ms, each answered 4 s late: the polling goes on.
  const std::size_t retries = feedRequestsFor(s, "EUR").size();
  EXPECT_TRUE(eventually([&] { return feedRequestsFor(s, "EUR").size() >= retries + 2; }, 15s));
  s.control("clear");
  EXPECT_TRUE(eventually([&] { return showsCurrency(s.face(), "EUR"); }, 10s));
}

// A fetch whose body the server holds open is dropped at once: the click's
// fetch goes out, and Exit ends the program, without waiting for it.
TEST(FetchOwnersE2E, AFetchWhoseBodyIsHeldOpenHoldsUpNeitherAClickNorExit) {
  GadgetSession s({});
  ASSERT_TRUE(eventually([&] { return connected(s.face()); })) << s.file("gadget-0.out");
  s.control("fault?doc=feed&kind=hold-body");
  const std::size_t before = feedRequests(s);
  ASSERT_TRUE(eventually([&] { return feedRequests(s) > before; }, 10s));
  click(s, onFace(s.windowGeometry(), kEurButton), 1);
  EXPECT_TRUE(eventually([&] { return !feedRequestsFor(s, "EUR").empty(); }, 1s));
  exitThroughTheTray(s, 1s);
}

}  // namespace
}  // namespace mw
