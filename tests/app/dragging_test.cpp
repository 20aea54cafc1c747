#include "app/dragging.h"

#include <gtest/gtest.h>

#include "app/tray_state.h"
#include "app_fixture.h"

namespace mw::test {
namespace {

// A 1024 x 768 screen with a 40-pixel taskbar along the bottom: the right
// limit is 15360 - 2250 = 13110 twips, the bottom limit 11520 - 3345 - 600 = 7575.
// `taskbar` is the window's rectangle as it was last read; a release reads
// it anew from the window.
class DraggingTest : public ::testing::Test, protected WindowFixture {
 protected:
  Rect taskbar{0, 728, 1024, 768};
  Dragging drag{window, cP, taskbar, report};

  void at(float left, float top) {
    window.left = left;
    window.top = top;
  }
};

TEST(DraggingRoutes, TheTwelveFaceControlsButNotTheClickableImages) {
  int routed = 0;
  for (int i = 0; i < kControlCount; ++i) {
    const auto c = static_cast<Control>(i);
    const std::string_view name = controlName(c);
    const bool clickable = name == "imgUSD" || name == "imgEUR" || name == "imgGBP" ||
                           name == "imgJPY" || name == "imgCharts" || name == "imgNews" ||
                           name == "imgMinimize" || name == "imgClose";
    EXPECT_EQ(Dragging::isRouted(c), !clickable) << name;
    routed += Dragging::isRouted(c) ? 1 : 0;
  }
  EXPECT_EQ(routed, 12);
}

TEST_F(DraggingTest, ALeftPressRemembersTheGrabAndShowsTheMovePointer) {
  drag.MouseDown(1, 0, 307.5f, 112.5f);
  EXPECT_EQ(window.pointer, MousePointer::SizeAll);
  EXPECT_EQ(drag.dragStartX(), 307.5f);
  EXPECT_EQ(drag.dragStartY(), 112) << "halves go to the even neighbour";
  drag.MouseDown(1, 0, 0, 97.5f);
  EXPECT_EQ(drag.dragStartY(), 98);
  EXPECT_TRUE(menu->calls.empty());
}

TEST_F(DraggingTest, ARightPressShowsTheStoredMenuNextToThePoint) {
  drag.MouseDown(2, 0, 300, 120);
  EXPECT_EQ(menu->calls, (std::vector<std::string>{"RestoreMenu SysTray",
                                                   "ShowAtPoint 300,120,310,120,310,130,-1",
                                                   "StoreMenu SysTray"}));
  EXPECT_EQ(window.pointer, MousePointer::Default);

  menu->calls.clear();
  drag.MouseDown(4, 0, 300, 120);  // the middle button does nothing
  EXPECT_TRUE(menu->calls.empty());
}

TEST_F(DraggingTest, MovesFollowThePointerOnlyWithTheLeftButtonAlone) {
  at(5000, 4000);
  drag.MouseDown(1, 0, 300, 120);
  drag.MouseMove(1, 0, 345, 90);  // 3 pixels right, 2 up
  EXPECT_EQ(window.left, 5045);
  EXPECT_EQ(window.top, 3970);

  for (int buttons : {0, 2, 3, 5}) drag.MouseMove(static_cast<std::int16_t>(buttons), 0, 0, 0);
  EXPECT_EQ(window.left, 5045);
  EXPECT_EQ(window.top, 3970);
}

TEST_F(DraggingTest, AReleaseSnapsTheWindowBackInsideTheScreenAboveTheTaskbar) {
  struct Case {
    float left, top;  // where the drag left the window
    float x, y;       // the release, relative to the control
    float wantLeft, wantTop;
  };
  // The press was at (300, 120).
  const Case cases[] = {
      {13110, 7575, 300, 120, 13110, 7575},  // on both limits: stays
      {13111, 7576, 300, 120, 13110, 7575},  // just beyond: back to the limits
      {20000, 9000, 300, 120, 13110, 7575},  // beyond the edge, over the taskbar
      {-1, -0.5f, 300, 120, 0, 0},           // beyond the left edge and the top
      {-3000, 500, 300, 120, 0, 500},
      {6000, 3000, 300, 120, 6000, 3000},    // inside: where it was dropped
      {6000, 3000, 315, 105, 6015, 2985},    // plus the pointer's last displacement
      {0, 0, 285, 135, -15, 15},             // 0 is inside: the move step applies
      {13110, 7575, 330, 150, 13140, 7605},  // equality takes the move step too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.left << "," << c.top);
    drag.MouseDown(1, 0, 300, 120);
    at(c.left, c.top);
    drag.MouseUp(1, 0, c.x, c.y);
    EXPECT_EQ(window.left, c.wantLeft);
    EXPECT_EQ(window.top, c.wantTop);
    EXPECT_EQ(window.pointer, MousePointer::Default);
  }
  EXPECT_TRUE(lines().empty());
}

// Dropped on another monitor, the window stays there and snaps back inside
// that monitor, above that monitor's taskbar: the limits are the screen's
// own edges, not the virtual desktop's origin and the screen's size.
TEST_F(DraggingTest, AWindowDroppedOnAnotherMonitorSnapsBackInsideThatMonitor) {
  struct Case {
    const char* what;
    Rect screen;  // the one the window is on when released
    Rect taskbar;
    float left, top;  // where the drag left the window
    float wantLeft, wantTop;
  };
  const Case cases[] = {
      // As wide as the first, to its right, without a taskbar: 1024..2048.
      {"inside the right one", {1024, 0, 2048, 768}, {}, 18000, 3000, 18000, 3000},
      {"beyond its right edge", {1024, 0, 2048, 768}, {}, 30000, 3000, 28470, 3000},
      {"beyond its bottom", {1024, 0, 2048, 768}, {}, 18000, 12000, 18000, 8175},
      // Left of the first, higher, with a taskbar at its bottom: -1280..0, -256..768.
      {"inside the left one",
       {-1280, -256, 0, 768},
       {-1280, 728, 0, 768},
       -15000,
       -3000,
       -15000,
       -3000},
      {"beyond its left edge and top",
       {-1280, -256, 0, 768},
       {-1280, 728, 0, 768},
       -20000,
       -4000,
       -19200,
       -3840},
      {"over its taskbar", {-1280, -256, 0, 768}, {-1280, 728, 0, 768}, -15000, 9000, -15000, 7575},
  };
  for (const Case& c : cases) {
    window.screen = c.screen;
    window.taskbar = c.taskbar;
    drag.MouseDown(1, 0, 300, 120);
    at(c.left, c.top);
    drag.MouseUp(1, 0, 300, 120);
    EXPECT_EQ(window.left, c.wantLeft) << c.what;
    EXPECT_EQ(window.top, c.wantTop) << c.what;
    EXPECT_EQ(taskbar, c.taskbar) << c.what << ": the taskbar of the screen it was dropped on";
  }
  EXPECT_TRUE(lines().empty());
}

TEST_F(DraggingTest, OnlyALeftReleaseSnaps) {
  drag.MouseDown(1, 0, 300, 120);
  at(20000, -100);
  for (int button : {2, 4}) drag.MouseUp(static_cast<std::int16_t>(button), 0, 300, 120);
  EXPECT_EQ(window.left, 20000);
  EXPECT_EQ(window.top, -100);
  EXPECT_EQ(window.pointer, MousePointer::SizeAll);
}

TEST_F(DraggingTest, FailuresAreLoggedUnderEachProceduresName) {
  drag.MouseDown(1, 0, 300, 120);
  window.failSetPosition = true;
  drag.MouseMove(1, 0, 310, 120);
  window.failSetPosition = false;

  // A taskbar rectangle whose height overflows: the horizontal snap is done,
  // the pointer stays the move pointer.
  window.taskbar = {0, -2147483647, 0, 2};
  at(20000, 100);
  drag.MouseUp(1, 0, 300, 120);
  EXPECT_EQ(window.left, 13110);
  EXPECT_EQ(window.top, 100);
  EXPECT_EQ(window.pointer, MousePointer::SizeAll);

  window.taskbar = {0, 0, 0, 143165577};  // fits in 32 bits, but not times 15
  drag.MouseUp(1, 0, 300, 120);

  cP.reset();
  drag.MouseDown(2, 0, 300, 120);

  EXPECT_EQ(lines(), (std::vector<std::string>{
                         reportLine("MouseMove", "Invalid procedure call or argument"),
                         reportLine("MouseUp", "Overflow"), reportLine("MouseUp", "Overflow"),
                         reportLine("MouseDown", TrayState::kNoMenuObject)}));
}

// After a change of the screen the window is brought back within the limits
// that end a drag, against the new screen and taskbar; inside them it stays.
TEST_F(DraggingTest, AChangedScreenBringsTheWindowBackWithinTheNewLimits) {
  struct Case {
    const char* what;
    Rect screen;
    Rect taskbar;
    float left, top;          // before
    float keptLeft, keptTop;  // after
  };
  const Case cases[] = {
      // 800 x 600 with the taskbar below: right limit 12000 - 2250, bottom 9000 - 3345 - 600.
      {"resolution lowered", {0, 0, 800, 600}, {0, 560, 800, 600}, 13110, 7575, 9750, 5055},
      {"panel grew to 100 px", {0, 0, 1024, 768}, {0, 668, 1024, 768}, 13110, 7575, 13110, 6675},
      {"inside the new limits", {0, 0, 800, 600}, {0, 560, 800, 600}, 3000, 2000, 3000, 2000},
      {"off the top left", {0, 0, 1024, 768}, {0, 728, 1024, 768}, -450, -30, 0, 0},
      {"no taskbar any more", {0, 0, 1024, 768}, {0, 0, 0, 0}, 13110, 7575, 13110, 7575},
      // The monitor to the right of the primary one went; the window is back
      // on the nearest one left.
      {"the other monitor unplugged",
       {0, 0, 1024, 768},
       {0, 728, 1024, 768},
       20000,
       3000,
       13110,
       3000},
  };
  for (const Case& c : cases) {
    window.screen = c.screen;
    taskbar = c.taskbar;
    at(c.left, c.top);
    drag.keepOnScreen();
    EXPECT_EQ(window.left, c.keptLeft) << c.what;
    EXPECT_EQ(window.top, c.keptTop) << c.what;
  }
  EXPECT_TRUE(lines().empty());
}

}  // namespace
}  // namespace mw::test
