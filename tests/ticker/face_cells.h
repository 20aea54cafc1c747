#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fakes/fake_face.h"

namespace mw::test {

// The face as cells, "control.property" to the value it shows, so that a
// test states what a step leaves on the face and not how it got there.
// Switches read "1" or "0", colours "r,g,b".
using FaceCells = std::map<std::string, std::string>;

inline std::string rgbText(Rgb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

inline std::string cell(Control c, const char* property) {
  return std::string(controlName(c)) + "." + property;
}

inline FaceCells cellsOf(const FakeFace& face) {
  FaceCells out;
  for (int i = 0; i < kControlCount; ++i) {
    const Control c = static_cast<Control>(i);
    const FakeFace::ControlState& s = face.at(c);
    out[cell(c, "visible")] = s.visible ? "1" : "0";
    out[cell(c, "enabled")] = s.enabled ? "1" : "0";
    out[cell(c, "caption")] = s.caption;
    out[cell(c, "color")] = rgbText(s.foreColor);
    out[cell(c, "font")] = s.fontName;
    out[cell(c, "picture")] = s.picture;
    out[cell(c, "tooltip")] = s.toolTip;
  }
  return out;
}

// Puts a value in every cell that no step of the logic writes, and every
// switch (visible, enabled) at `switches`: run a step from both settings of
// the switches and any cell it sets or changes by mistake shows.
inline void fillStale(FakeFace& face, bool switches) {
  for (int i = 0; i < kControlCount; ++i) {
    const Control c = static_cast<Control>(i);
    FakeFace::ControlState& s = face.at(c);
    s.visible = switches;
    s.enabled = switches;
    s.caption = "stale " + std::string(controlName(c));
    s.foreColor = Rgb{1, 2, 3};
    s.fontName = "Stale";
    s.picture = "stale";
    s.toolTip = "stale";
  }
}

// The cells, with some of them changed.
inline FaceCells with(FaceCells cells, const FaceCells& changes) {
  for (const auto& [key, value] : changes) cells[key] = value;
  return cells;
}

// Success when every cell listed shows its value; the failure lists each
// cell that does not.
inline ::testing::AssertionResult faceShows(const FakeFace& face, const FaceCells& expected) {
  const FaceCells actual = cellsOf(face);
  std::string wrong;
  for (const auto& [key, value] : expected) {
    const auto it = actual.find(key);
    if (it == actual.end()) {
      wrong += "\n  " + key + ": no such cell";
    } else if (it->second != value) {
      wrong += "\n  " + key + ": \"" + it->second + "\", expected \"" + value + "\"";
    }
  }
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cells that differ:" << wrong;
}

}  // namespace mw::test
