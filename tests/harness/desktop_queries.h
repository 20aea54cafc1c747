#pragma once

// What both programs' end-to-end tests ask of the test desktop, the face and
// the simulator's request log, written once for any GadgetDesktop: the Linux
// program and the Windows program under Wine differ only in how their
// windows are named and found.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/face_state.h"
#include "harness/gadget_desktop.h"
#include "harness/x_session.h"

namespace mw::test {

// A window on the test desktop, in the desktop's pixels.
struct Box {
  std::string id;
  int x = 0, y = 0, width = 0, height = 0;

  int right() const { return x + width; }
  int bottom() const { return y + height; }
  std::array<int, 2> centre() const { return {x + width / 2, y + height / 2}; }
  bool near(std::array<int, 2> p, int margin) const {
    return p[0] >= x - margin && p[0] <= right() + margin && p[1] >= y - margin &&
           p[1] <= bottom() + margin;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << b.id << " " << b.width << "x" << b.height << "+" << b.x << "+" << b.y;
}

// The text's lines that are not empty.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The looks of the face, as the face file shows them.
inline bool connected(const FaceState& f) {
  return f["lblContract"].visible && contains(f["lblContract"].content, "INR");
}
inline bool showsCurrency(const FaceState& f, const std::string& currency) {
  return connected(f) && f["lblFooterDate"].content == "(" + currency + "INR)";
}
inline bool errorLook(const FaceState& f) {
  return f.valid && f["lblConnectionStatus"].visible &&
         f["lblConnectionStatus"].content == "Error in Connection..." && !f["lblContract"].visible;
}

// The feed requests the simulator has had for one currency.
inline std::vector<std::string> feedRequestsFor(const GadgetDesktop& s,
                                                const std::string& currency) {
  std::vector<std::string> out;
  for (const std::string& r : s.requests()) {
    if (contains(r, "/quellam/marketwatch") && r.ends_with("cur=" + currency)) out.push_back(r);
  }
  return out;
}

// What the server sees when a EUR click comes while the start-up's
// configuration is on its way: the whole start-up, then the click's feed.
inline const std::vector<std::string> kStartupThenEur = {
    "GET /quellam/mwconfig.xml",
    "GET /quellam/message.txt",
    "GET /quellam/version.txt",
    "GET /quellam/marketwatch?app=kovap&cur=USD",
    "GET /quellam/marketwatch?app=kovap&cur=USD",
    "GET /quellam/marketwatch?app=kovap&cur=EUR",
};

inline Box boxOf(GadgetDesktop& s, const std::string& id) {
  const std::string out = s.x().run("xdotool getwindowgeometry --shell " + id);
  auto value = [&](const std::string& key) {
    const auto at = out.find("\n" + key + "=");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + key.size() + 2);
  };
  return {id, value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

// The icons that trayer's panel has embedded and shows, from the program
// whose X class is `owner` (the gadget itself, or Wine's explorer.exe,
// which holds the notification area's icons under Wine).
inline std::vector<Box> trayIconsOf(GadgetDesktop& s, const std::string& owner) {
  std::vector<Box> icons;
  for (const std::string& panel : lines(s.x().run("xdotool search --classname '^panel$'"))) {
    for (const std::string& line : lines(s.x().run("xwininfo -tree -id " + panel))) {
      if (!contains(line, "(\"" + owner + "\"")) continue;
      // xwininfo names windows in hex, xdotool in decimal.
      const std::string window =
          std::to_string(std::stol(line.substr(line.find_first_not_of(' ')), nullptr, 16));
      if (contains(s.x().run("xwininfo -id " + window), "IsViewable")) {
        icons.push_back(boxOf(s, window));
      }
    }
  }
  return icons;
}

inline std::string at(std::array<int, 2> p) {
  return std::to_string(p[0]) + " " + std::to_string(p[1]);
}

inline void key(GadgetDesktop& s, const std::string& name) { s.x().run("xdotool key " + name); }

// Presses the left button at p and moves the pointer by (dx, dy) in twenty
// motion events sent back to back, as a quick hand gives them; the button
// stays down.
inline void pressAndMove(GadgetDesktop& s, std::array<int, 2> p, int dx, int dy) {
  std::string command = "xdotool mousemove " + at(p) + " mousedown 1";
  constexpr int kSteps = 20;
  for (int i = 1; i <= kSteps; ++i) {
    command += " mousemove " + at({p[0] + dx * i / kSteps, p[1] + dy * i / kSteps});
  }
  s.x().run(command);
}

// True when the condition holds all through the period: for what must not happen.
template <class Condition>
bool throughout(Condition condition, std::chrono::milliseconds period) {
  return !eventually([&] { return !condition(); }, period);
}

}  // namespace mw::test
