// The real window on an X server with a window manager: Xvfb and openbox,
// started by the test with scripts/desktop-session.sh. The checks run in a
// child process of this binary on the xcb platform; this process only starts
// and stops the servers.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "face_test_support.h"
#include "harness/x_session.h"
#include "platform/qt/window/gadget_widget.h"

namespace mw::test {
namespace {

// Stops the process when its scope ends, so that an ASSERT that returns early leaves no child
// running. It holds a reference: the process has to be declared before the guard, whose destructor
// then runs first.
class ProcessGuard {
 public:
  explicit ProcessGuard(QProcess& p) : p_(p) {}
  ~ProcessGuard() {
    if (p_.state() == QProcess::NotRunning) return;
    p_.terminate();
    // A process that has not ended five seconds after the request is killed and given five more to
    // go.
    if (!p_.waitForFinished(5000)) {
      p_.kill();
      p_.waitForFinished(5000);
    }
  }
  ProcessGuard(const ProcessGuard&) = delete;
  ProcessGuard& operator=(const ProcessGuard&) = delete;

 private:
  QProcess& p_;
};

TEST(X11WindowTest, IsFramelessOnTopOffTheTaskbarAndPaintedByTheLoop) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
  if (xvfb.isEmpty() || openbox.isEmpty()) GTEST_SKIP() << "needs Xvfb and openbox";

  // No panel: this desktop has no taskbar.
  const XSession desktop(false);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(desktop.display()));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  // Set outright, because main fills in offscreen when the variable is missing and the child would
  // inherit that from this process.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("MW_FACE_X11_CHILD"), QStringLiteral("1"));
  // The child checks fixed pixel numbers such as 874 and 150 by 223, which hold at scale 1, while
  // main may have put a factor from --scale-factor into this environment.
  env.remove(QStringLiteral("QT_SCALE_FACTOR"));
  QProcess child;
  ProcessGuard stopChild(child);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=X11WindowChild.*")});
  ASSERT_TRUE(child.waitForFinished(60000));
  const std::string output = child.readAll().toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output;
  // An exit code of 0 is not enough, since a filter that matches no test can end with 0 too. This
  // text shows that the one child test ran and passed.
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// ---------------------------------------------------------------- in the child

std::vector<std::uint32_t> property(xcb_connection_t* c, xcb_window_t window, const char* name) {
  // An empty result stands for a property that is not set, a failed request or a value not made of
  // 32-bit items, so that callers can poll until it fills.
  const xcb_intern_atom_cookie_t ac =
      xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, ac, nullptr);
  if (!atom) return {};
  const xcb_get_property_cookie_t pc =
      xcb_get_property(c, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
  std::free(atom);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(c, pc, nullptr);
  if (!reply) return {};
  std::vector<std::uint32_t> values;
  if (reply->format == 32) {
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // The length is in bytes: the 16 bytes of _NET_FRAME_EXTENTS become 4 values. They are copied
    // before the reply that owns them is freed.
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return values;
}

std::uint32_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const std::uint32_t a = reply ? reply->atom : 0;
  std::free(reply);
  return a;
}

bool contains(const std::vector<std::uint32_t>& v, std::uint32_t x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// Registered only in the child, so that it never runs without its servers.
class X11WindowChild final : public ::testing::Test {
 public:
  void TestBody() override;
};

// Runs during static initialisation, because gtest takes new tests only before RUN_ALL_TESTS. The
// parent test sets the variable in the child's environment.
const bool kChildRegistered = [] {
  if (!qEnvironmentVariableIsSet("MW_FACE_X11_CHILD")) return false;
  ::testing::RegisterTest("X11WindowChild", "RealWindow", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> ::testing::Test* { return new X11WindowChild; });
  return true;
}();

void X11WindowChild::TestBody() {
  ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr);
  xcb_connection_t* c = x11->connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  // The window manager announces itself on the root window. A window shown before that could be
  // mapped unmanaged, with no frame extents or state for the checks below to read.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !property(c, root, "_NET_SUPPORTING_WM_CHECK").empty(); }, 10000))
      << "no window manager came up";

  GadgetWidget w;
  for (Control l :
       {Control::lblContract, Control::lblLTP, Control::lblPriceChange, Control::lblDate}) {
    w.setVisible(l, false);
  }
  w.setCaption(Control::lblConnectionStatus, "Trying to connect...");
  w.setForeColor(Control::lblConnectionStatus, Rgb{0, 255, 0});
  const Rect screen = w.screenRectPixels();
  EXPECT_EQ(screen, (Rect{0, 0, 1024, 768}));
  EXPECT_EQ(w.taskbarRect(), Rect{});  // no panel on this desktop
  // Puts the window in the bottom right corner, at 15 units to the pixel: 1024 * 15 = 15360 less
  // 150 * 15 = 2250 is 13110, which is pixel 874. Downwards, 768 - 223 gives 545.
  w.setLeft(static_cast<float>(screen.right * 15) - w.Width());
  w.setTop(static_cast<float>(screen.bottom * 15) - w.Height());
  w.show();
  w.repaint();
  // The event loop paints it: fetches never hold the window's thread, so the
  // screen shows the face as soon as the window system has exposed it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // Window 0 is the whole screen, so this reads what is displayed there, not the widget's
        // own drawing. Of the 33450 pixels, 334 may differ.
        const QImage onScreen = w.screen()->grabWindow(0, 874, 545, 150, 223).toImage();
        return matchingShare(onScreen, w.grab().toImage(), 8) >= 0.99;
      },
      5000));

  const auto window = static_cast<xcb_window_t>(w.winId());
  // The window manager has taken the window in once it reports its frame.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !property(c, window, "_NET_FRAME_EXTENTS").empty(); }, 5000));
  EXPECT_EQ(property(c, window, "_NET_FRAME_EXTENTS"), (std::vector<std::uint32_t>{0, 0, 0, 0}));
  const auto state = property(c, window, "_NET_WM_STATE");
  EXPECT_TRUE(contains(state, atom(c, "_NET_WM_STATE_SKIP_TASKBAR")));
  EXPECT_TRUE(contains(state, atom(c, "_NET_WM_STATE_ABOVE")));
  const auto type = property(c, window, "_NET_WM_WINDOW_TYPE");
  ASSERT_FALSE(type.empty());
  EXPECT_EQ(type.front(), atom(c, "_NET_WM_WINDOW_TYPE_UTILITY"));

  // A window's geometry is relative to its parent, which may be a frame made by the window
  // manager, so its origin is translated to root coordinates.
  xcb_translate_coordinates_reply_t* at =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->dst_x, 874);
  EXPECT_EQ(at->dst_y, 545);
  std::free(at);
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  ASSERT_NE(geometry, nullptr);
  EXPECT_EQ(geometry->width, 150);
  EXPECT_EQ(geometry->height, 223);
  std::free(geometry);

  // Shown again after a hide, it is still kept off the taskbar.
  w.hide();
  // Withdrawing the window clears its state. Waiting for that keeps the check after show() from
  // being met by the old property.
  ASSERT_TRUE(QTest::qWaitFor([&] { return property(c, window, "_NET_WM_STATE").empty(); }, 5000));
  w.show();
  w.repaint();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return contains(property(c, window, "_NET_WM_STATE"),
                        atom(c, "_NET_WM_STATE_SKIP_TASKBAR"));
      },
      5000));
}

}  // namespace
}  // namespace mw::test
