// The gadget on Linux desktops as users have them: a Wayland session with
// XWayland, and a work area that changes while the gadget runs.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "e2e/gadget_session.h"

namespace mw {
namespace {

using test::ChildProcess;
using test::eventually;
using test::GadgetSession;

// 1024 x 768 with the 40-pixel panel along the bottom.
constexpr std::array<int, 2> kHome = {1024 - 150, 768 - 40 - 223};

bool placedAt(const GadgetSession& s, std::array<int, 2> at) {
  const std::array<int, 4> g = s.windowGeometry();
  return g[0] == at[0] && g[1] == at[1] && g[2] == 150 && g[3] == 223;
}

std::string where(const GadgetSession& s) {
  const std::array<int, 4> g = s.windowGeometry();
  return std::to_string(g[2]) + "x" + std::to_string(g[3]) + "+" + std::to_string(g[0]) + "+" +
         std::to_string(g[1]);
}

// The panel's window: the one of trayer's windows that reserves a strut.
std::string panelWindow(GadgetSession& s) {
  std::stringstream ids(s.x().run("xdotool search --classname '^panel$'"));
  for (std::string id; std::getline(ids, id);) {
    if (!id.empty() &&
        s.x().run("xprop -id " + id + " _NET_WM_STRUT_PARTIAL").find('=') != std::string::npos) {
      return id;
    }
  }
  return "";
}

// Resizes the panel as a panel does: by the strut it reserves along the
// bottom edge, which the window manager takes off the work area.
void setPanelHeight(GadgetSession& s, const std::string& panel, int height) {
  s.x().run("xprop -id " + panel +
            " -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL '0, 0, 0, " +
            std::to_string(height) + ", 0, 0, 0, 0, 0, 0, 0, 1023'");
}

TEST(ScreensE2E, OnAWaylandSessionTheGadgetRunsOnX11AndPlacesItself) {
  GadgetSession s({.simulatorArgs = {}, .startGadget = false, .qtPlatform = ""});
  // A real Wayland compositor: without the gadget's own choice Qt would
  // connect to it, and the window could neither place nor move itself.
  const std::string runtime = (s.dir() / "runtime").string();
  ChildProcess compositor(
      {"weston", "--backend=headless-backend.so", "--socket=wayland-mw", "--idle-time=0"},
      {"XDG_RUNTIME_DIR=" + runtime}, (s.dir() / "weston.out").string());
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(runtime + "/wayland-mw"); }))
      << s.file("weston.out");

  s.startGadget({"WAYLAND_DISPLAY=wayland-mw", "XDG_SESSION_TYPE=wayland"});
  ASSERT_TRUE(eventually([&] { return s.face().valid; })) << s.file("gadget-0.out");
  EXPECT_EQ(s.face().platform, "xcb");
  EXPECT_TRUE(eventually([&] { return placedAt(s, kHome); })) << where(s);
}

TEST(ScreensE2E, AGrownPanelPushesTheWindowUpAndAShrunkOneLeavesItWhereItIs) {
  GadgetSession s({});
  ASSERT_TRUE(eventually([&] { return placedAt(s, kHome); })) << s.file("gadget-0.out");
  const std::string panel = panelWindow(s);
  ASSERT_FALSE(panel.empty());

  setPanelHeight(s, panel, 100);
  EXPECT_TRUE(eventually([&] { return placedAt(s, {kHome[0], 768 - 100 - 223}); })) << where(s);

  // Within the new limits the window stays put.
  setPanelHeight(s, panel, 40);
  ASSERT_TRUE(eventually([&] {
    return s.x().run("xprop -root _NET_WORKAREA").find("1024, 728") != std::string::npos;
  }));
  EXPECT_TRUE(eventually([&] { return placedAt(s, {kHome[0], 768 - 100 - 223}); })) << where(s);
}

// One gadget per desktop session: a second desktop of the same user, with the
// same runtime folder, gets a gadget of its own.
TEST(ScreensE2E, EachDesktopOfOneUserHasItsOwnGadget) {
  GadgetSession first({});
  ASSERT_TRUE(eventually([&] { return placedAt(first, kHome); })) << first.file("gadget-0.out");
  GadgetSession second({.simulatorArgs = {}, .runtimeDir = first.dir() / "runtime"});
  ASSERT_TRUE(eventually([&] { return placedAt(second, kHome); })) << second.file("gadget-0.out");
  EXPECT_FALSE(first.gadget().exited());
  EXPECT_FALSE(second.gadget().exited());
}

}  // namespace
}  // namespace mw
