#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace mw::test {

// What the gadget's face showed at one moment.
struct FaceState {
  struct Control {
    bool visible = false;
    bool enabled = false;
    std::string content;  // a label's text or an image's picture
  };
  bool windowVisible = false;
  bool valid = false;
  std::string platform;  // Qt's window system integration
  std::map<std::string, Control> controls;

  const Control& operator[](const std::string& name) const {
    static const Control none;
    auto it = controls.find(name);
    return it == controls.end() ? none : it->second;
  }
};

// Reads the face as the test builds of the gadget write it: "window",
// "platform" and one line per control (name, visible, enabled, content),
// fields separated by tabs.
inline FaceState readFace(const std::filesystem::path& file) {
  FaceState state;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream s(line);
    std::string field;
    while (std::getline(s, field, '\t')) f.push_back(field);
    if (f.size() >= 2 && f[0] == "window") {
      state.windowVisible = f[1] == "1";
      state.valid = true;
    } else if (f.size() == 2 && f[0] == "platform") {
      state.platform = f[1];
    } else if (f.size() >= 3) {
      state.controls[f[0]] = {f[1] == "1", f[2] == "1", f.size() > 3 ? f[3] : ""};
    }
  }
  return state;
}

}  // namespace mw::test
