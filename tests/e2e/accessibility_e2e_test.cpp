// The real gadget as a screen reader and a keyboard user meet it: its tree
// read through AT-SPI on a private session bus, and the face driven with
// key presses on an X desktop while another window has the focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/gadget_session.h"
#include "harness/desktop_queries.h"

namespace mw {
namespace {

using namespace test;
using namespace std::chrono_literals;

const std::string kTitle = "Zelora Market Watch";
// The system's own Python, which has the AT-SPI bindings.
const std::string kPython = "/usr/bin/python3";

// A session bus of the test's own. The accessibility bus and its registry
// are started by it on the first request, as on a desktop, and end with it.
class SessionBus {
 public:
  explicit SessionBus(const std::filesystem::path& dir)
      : output_(dir / "dbus.out"),
        // The accessibility bus's socket goes into the runtime folder given,
        // so that tests running side by side never share one.
        daemon_({"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                {"XDG_RUNTIME_DIR=" + dir.string()}, output_.string()) {
    eventually(
        [&] {
          std::ifstream in(output_);
          std::getline(in, address_);
          return !address_.empty();
        },
        10s);
    if (address_.empty()) throw std::runtime_error("the session bus did not start");
  }
  const std::string& address() const { return address_; }

 private:
  std::filesystem::path output_;
  ChildProcess daemon_;
  std::string address_;
};

// The gadget with the accessibility bridge on, on its own session bus.
class AccessibleGadget {
 public:
  // start: the gadget starts at once; else startGadget() starts it.
  explicit AccessibleGadget(bool start = true)
      : bus_(dir_.path()),
        s_({.simulatorArgs = {},
            .withTray = false,
            .startGadget = false,
            .gadgetEnv = {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address(),
                          "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"}}) {
    if (start) s_.startGadget();
  }
  GadgetSession& s() { return s_; }
  const std::string& busAddress() const { return bus_.address(); }

  // The client run against the gadget's bus and display: its output, and
  // its exit status in *status.
  std::string client(const std::string& args, int* status = nullptr) {
    const std::string command = "DBUS_SESSION_BUS_ADDRESS=" + shellQuoted(bus_.address()) +
                                " DISPLAY=" + s_.x().display() + " " + kPython + " " +
                                shellQuoted(MW_ATSPI_CLIENT) + " " + args +
                                " 2>/dev/null; echo \"status=$?\"";
    std::string out = commandOutput(command);
    const auto mark = out.rfind("status=");
    if (status) *status = mark == std::string::npos ? -1 : std::atoi(out.c_str() + mark + 7);
    return out.substr(0, mark);
  }

  // The window's objects by name: role, actions, text, states.
  struct Node {
    std::string role, actions, text, states;
  };
  // The client listening to the bus in the background, its output in a file.
  ChildProcess listen(std::chrono::seconds period, const std::filesystem::path& output) {
    return ChildProcess(
        {kPython, MW_ATSPI_CLIENT, "listen", std::to_string(period.count())},
        {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address(), "DISPLAY=" + s_.x().display()},
        output.string());
  }

  std::map<std::string, Node> tree() {
    std::map<std::string, Node> nodes;
    for (const std::string& line : lines(client("tree " + shellQuoted(kTitle)))) {
      std::vector<std::string> f;
      std::stringstream in(line);
      std::string field;
      while (std::getline(in, field, '\t')) f.push_back(field);
      f.resize(5);
      nodes[f[1]] = {f[0], f[2], f[3], f[4]};
    }
    return nodes;
  }

 private:
  TempDir dir_;
  SessionBus bus_;
  GadgetSession s_;
};

TEST(AccessibilityE2E, AScreenReaderReadsNamesRolesAndShownTextsAndPressesEur) {
  AccessibleGadget g;
  GadgetSession& s = g.s();
  ASSERT_TRUE(eventually([&] { return connected(s.face()); })) << s.file("gadget-0.out");

  // Each label's text is what the face shows, under its fixed name.
  const struct {
    const char* name;
    const char* role;
    const char* text;  // a pattern of the text; "" for none
  } rows[] = {
      {"USD/INR", "push button", ""},
      {"EUR/INR", "push button", ""},
      {"GBP/INR", "push button", ""},
      {"JPY/INR", "push button", ""},
      {"Charts", "push button", ""},
      {"News", "push button", ""},
      {"Minimize", "push button", ""},
      {"Close", "push button", ""},
      {"Contract", "label", "USDINR .+"},
      {"Last traded price", "label", "\\d+\\.\\d+"},
      {"Change", "label", "[-+]?\\d+\\.\\d+.*"},
      {"Quote time", "label", ".*\\d.*"},
      {"Footer heading", "label", ".+"},
      {"Footer value", "label", ".*\\d.*"},
      {"Connection status", "label", "Connected"},
      {"Price direction", "image", ""},
  };
  std::map<std::string, AccessibleGadget::Node> nodes;
  const auto allThere = [&] {
    nodes = g.tree();
    for (const auto& row : rows) {
      const auto n = nodes.find(row.name);
      if (n == nodes.end() || !std::regex_match(n->second.text, std::regex(row.text))) {
        return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(eventually(allThere, 30s)) << g.client("tree " + shellQuoted(kTitle));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const AccessibleGadget::Node& n = nodes[row.name];
    EXPECT_EQ(n.role, row.role);
    if (std::string(row.role) == "push button") {
      EXPECT_TRUE(contains(n.actions, "Press")) << n.actions;
      EXPECT_TRUE(contains(n.states, "focusable")) << n.states;
    } else {
      EXPECT_FALSE(contains(n.states, "focusable")) << n.states;
    }
  }
  EXPECT_TRUE(contains(nodes["USD/INR"].states, "checked"));
  EXPECT_FALSE(contains(nodes["EUR/INR"].states, "checked"));

  int status = -1;
  g.client("press " + shellQuoted(kTitle) + " EUR/INR", &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(eventually([&] { return !feedRequestsFor(s, "EUR").empty(); }, 10s));
  EXPECT_TRUE(eventually([&] { return showsCurrency(s.face(), "EUR"); }, 10s));
  EXPECT_TRUE(eventually([&] { return contains(g.tree()["EUR/INR"].states, "checked"); }, 10s));
}

// A screen reader hears of a change of look once, through the connection
// status's text, and never of the quotes' rotation.
TEST(AccessibilityE2E, AChangeOfLookIsAnnouncedOnceAndTheRotationNever) {
  AccessibleGadget g;
  GadgetSession& s = g.s();
  ASSERT_TRUE(eventually([&] { return connected(s.face()); })) << s.file("gadget-0.out");
  ASSERT_TRUE(eventually([&] { return g.tree().contains("Contract"); }, 30s));
  const std::filesystem::path heard = s.dir() / "heard.txt";
  const auto heardLines = [&] {
    std::ifstream in(heard);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  ChildProcess listener = g.listen(60s, heard);
  ASSERT_TRUE(eventually([&] { return !heardLines().empty(); }, 20s));

  const std::string error = "Connection status\tError in Connection...";
  const std::string back = "Connection status\tConnected";
  const auto lastTold = [&] {
    const std::vector<std::string> told = heardLines();
    return told.empty() ? std::string() : told.back();
  };

  // The rotation (every 400 ms) tells nothing.
  EXPECT_TRUE(throughout([&] { return heardLines().size() == 1; }, 1500ms));
  s.control("fault?doc=feed&kind=status503");
  ASSERT_TRUE(eventually([&] { return errorLook(s.face()); }, 10s));
  ASSERT_TRUE(eventually([&] { return lastTold() == error; }, 5s));
  s.control("clear");
  ASSERT_TRUE(eventually([&] { return connected(s.face()); }, 10s));
  ASSERT_TRUE(eventually([&] { return lastTold() == back; }, 5s));
  const std::size_t count = heardLines().size();
  EXPECT_TRUE(throughout([&] { return heardLines().size() == count; }, 1500ms));

  // The retries may show the connecting look on the way to the error: each
  // look is told once, in the order shown, and nothing else is.
  std::vector<std::string> told = heardLines();
  told.erase(told.begin());  // "listening"
  EXPECT_EQ(std::count(told.begin(), told.end(), error), 1);
  EXPECT_EQ(std::count(told.begin(), told.end(), back), 1);
  for (std::size_t i = 0; i < told.size(); ++i) {
    EXPECT_TRUE(told[i].starts_with("Connection status\t")) << told[i];
    if (i > 0) {
      EXPECT_NE(told[i], told[i - 1]) << "told twice";
    }
  }
}

// The window that has the keyboard's focus, in xdotool's decimal ids.
std::string focusedWindow(GadgetSession& s) {
  const std::string out = s.x().run("xdotool getactivewindow");
  return out.substr(0, out.find('\n'));
}

// The gadget's popup menus on show: on a desktop without a panel, its
// visible windows other than the face and tooltips.
std::vector<Box> popupMenus(GadgetSession& s) {
  std::vector<Box> out;
  const std::string face = s.windowId();
  for (const std::string& id :
       lines(s.x().run("xdotool search --onlyvisible --classname '^zelora-marketwatch$'"))) {
    if (id == face || contains(s.x().run("xprop -id " + id + " _NET_WM_WINDOW_TYPE"), "TOOLTIP")) {
      continue;
    }
    out.push_back(boxOf(s, id));
  }
  return out;
}

// Waits for one menu to open and gives the menus on show then.
std::vector<Box> theMenuOpened(GadgetSession& s) {
  std::vector<Box> shown;
  eventually(
      [&] {
        shown = popupMenus(s);
        return shown.size() == 1;
      },
      5s);
  return shown;
}

TEST(AccessibilityE2E, TheKeyboardReachesTheFaceWithoutTheStartTakingTheFocus) {
  GadgetSession s({.simulatorArgs = {}, .withTray = false, .startGadget = false});
  // The window the user types in, which has the focus when the gadget starts.
  ChildProcess editor({"xev", "-name", "typing-here"}, s.x().env(),
                      (s.dir() / "editor.out").string());
  std::string editorId;
  ASSERT_TRUE(eventually([&] {
    const auto found = lines(s.x().run("xdotool search --onlyvisible --name '^typing-here$'"));
    editorId = found.empty() ? "" : found[0];
    return !editorId.empty();
  }));
  s.x().run("xdotool windowactivate --sync " + editorId);
  ASSERT_TRUE(eventually([&] { return focusedWindow(s) == editorId; }, 5s));

  // The start, the first quotes and their rotation leave the focus alone.
  s.startGadget();
  ASSERT_TRUE(eventually([&] { return connected(s.face()); })) << s.file("gadget-0.out");
  EXPECT_TRUE(throughout([&] { return focusedWindow(s) == editorId; }, 1500ms));

  // A click on the face gives the gadget the focus; Tab reaches the first
  // button, then EUR, and Space presses it.
  const std::array<int, 4> w = s.windowGeometry();
  s.x().run("xdotool mousemove " + at({w[0] + 70, w[1] + 130}) + " click 1");
  ASSERT_TRUE(eventually([&] { return focusedWindow(s) == s.windowId(); }, 5s));
  key(s, "Tab Tab");
  key(s, "space");
  EXPECT_TRUE(eventually([&] { return !feedRequestsFor(s, "EUR").empty(); }, 10s))
      << s.file("gadget-0.out");
  EXPECT_TRUE(eventually([&] { return showsCurrency(s.face(), "EUR"); }, 10s));
  EXPECT_TRUE(feedRequestsFor(s, "GBP").empty());

  // Shift+F10 opens the menu at the face, wherever the pointer is.
  s.x().run("xdotool mousemove 5 5");
  key(s, "shift+F10");
  const std::vector<Box> shown = theMenuOpened(s);
  ASSERT_EQ(shown.size(), 1u);
  const Box& menu = shown[0];
  EXPECT_TRUE(menu.x >= w[0] - menu.width && menu.x <= w[0] + w[2] &&
              menu.y >= w[1] - menu.height && menu.y <= w[1] + w[3])
      << menu << " face at " << w[0] << "," << w[1];
  key(s, "Escape");
  ASSERT_TRUE(eventually([&] { return popupMenus(s).empty(); }, 5s));

  // Escape hands the focus back to the editor, and the gadget stays.
  key(s, "Escape");
  EXPECT_TRUE(eventually([&] { return focusedWindow(s) == editorId; }, 5s));
  EXPECT_FALSE(s.windowId().empty());
  EXPECT_FALSE(s.gadget().exited());
}

// The panel's requests of a tray icon, as desktops that host icons over the
// session bus send them (from the keyboard too): activate is a left click,
// which brings the hidden gadget back with the focus, and context-menu a
// right click, which opens the menu at the pointer.
TEST(AccessibilityE2E, ThePanelsActivateAndContextMenuRequestsAreALeftAndARightClick) {
  AccessibleGadget g(false);
  GadgetSession& s = g.s();
  ChildProcess host({kPython, MW_STATUS_NOTIFIER_HOST},
                    {"DBUS_SESSION_BUS_ADDRESS=" + g.busAddress()},
                    (s.dir() / "host.out").string());
  const auto hostLines = [&] { return lines(s.file("host.out")); };
  ASSERT_TRUE(eventually([&] { return !hostLines().empty(); }, 10s));
  s.startGadget();
  ASSERT_TRUE(eventually([&] { return connected(s.face()); })) << s.file("gadget-0.out");
  std::vector<std::string> item;
  ASSERT_TRUE(eventually([&] {
    const std::vector<std::string> shown = hostLines();
    if (shown.size() < 2) return false;
    std::stringstream in(shown[1]);
    item.clear();
    for (std::string field; std::getline(in, field, '\t');) item.push_back(field);
    return item.size() == 2;
  }));
  const auto request = [&](const std::string& method) {
    s.x().run("DBUS_SESSION_BUS_ADDRESS=" + shellQuoted(g.busAddress()) +
              " gdbus call --session --dest " + shellQuoted(item[0]) + " --object-path " +
              shellQuoted(item[1]) + " --method org.kde.StatusNotifierItem." + method + " 0 0");
  };

  // Minimize hides the gadget to the icon; activate brings it back, with the
  // focus, so that the keys reach its face.
  const std::array<int, 4> w = s.windowGeometry();
  s.x().run("xdotool mousemove " + at({w[0] + 118, w[1] + 14}) + " click 1");
  ASSERT_TRUE(eventually([&] { return s.windowId().empty(); }, 5s));
  request("Activate");
  ASSERT_TRUE(eventually([&] { return !s.windowId().empty(); }, 5s));
  EXPECT_TRUE(eventually([&] { return focusedWindow(s) == s.windowId(); }, 5s));
  key(s, "Tab Tab space");
  EXPECT_TRUE(eventually([&] { return !feedRequestsFor(s, "EUR").empty(); }, 10s));

  s.x().run("xdotool mousemove 300 300");
  request("ContextMenu");
  const std::vector<Box> shown = theMenuOpened(s);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].x, 300);
  EXPECT_EQ(shown[0].y, 300);
  key(s, "Escape");
  EXPECT_TRUE(eventually([&] { return popupMenus(s).empty(); }, 5s));
}

}  // namespace
}  // namespace mw
