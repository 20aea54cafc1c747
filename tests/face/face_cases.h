/*
 * Puts any Face into fixed, named states and turns window callbacks into strings that a test can
 * compare as a whole. The looks are plain functions over the Face interface, and kLooks pairs them
 * with names so that a test can loop over them. A look changes only the properties it sets, so
 * whatever an earlier look left on the same face stays. In the other direction, a test hands
 * RecordingEvents to a window, acts on it and compares the collected lines, which stand in order
 * of arrival.
 */
#pragma once

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/face.h"
#include "platform/window.h"

// What the face tests of every window binding share: the face's three looks
// as the feed cycle sets them, and a recording of the window's events.
namespace mw::test {

// The labels that are shown and hidden together. lblConnectionStatus is left out because it goes
// the opposite way: visible while these are hidden.
inline const Control kDataLabels[] = {
    Control::lblDate,    Control::lblContract, Control::lblPriceChange, Control::lblLTP,
    Control::lblHeading, Control::lblValue,    Control::lblFooterDate};
inline const Control kCurrencies[] = {Control::imgUSD, Control::imgEUR, Control::imgGBP,
                                      Control::imgJPY};

// What the feed cycle sets for its connecting look.
inline void connectingLook(Face& f) {
  for (Control c : kDataLabels) f.setVisible(c, false);
  f.setVisible(Control::imgConnectionBand, true);
  f.setVisible(Control::lblConnectionStatus, true);
  f.setForeColor(Control::lblConnectionStatus, Rgb{0, 255, 0});
  f.setCaption(Control::lblConnectionStatus, "Trying to connect...");
  f.setFontName(Control::lblConnectionStatus, "Verdana");
}

// The connected look, then the first contract and footer panel of a feed.
inline void connectedLook(Face& f) {
  // Starting from the connecting look leaves the status label with its green "Trying to
  // connect..." caption, though hidden. The logo, the arrow and the currency buttons are not
  // touched there, so they are set here; otherwise a face coming from the error look would keep
  // its logo and disabled buttons.
  connectingLook(f);
  for (Control c : kDataLabels) f.setVisible(c, true);
  f.setVisible(Control::imgConnectionBand, false);
  f.setVisible(Control::imgLogo, false);
  f.setVisible(Control::imgLTPChange, true);
  f.setVisible(Control::lblConnectionStatus, false);
  for (Control c : kCurrencies) f.setEnabled(c, true);
  f.setCaption(Control::lblContract, "USDINR 29DEC2026");
  f.setCaption(Control::lblLTP, "84.1250");
  f.setCaption(Control::lblPriceChange, "0.1325");
  f.setPicture(Control::imgLTPChange, "up");
  f.setCaption(Control::lblDate, "14:32:05");
  f.setCaption(Control::lblHeading, "Total Value (In Crores)");
  f.setCaption(Control::lblValue, "1234.56");
  f.setCaption(Control::lblFooterDate, "(USDINR)");
}

// The error look.
inline void errorLook(Face& f) {
  for (Control c : kDataLabels) f.setVisible(c, false);
  f.setVisible(Control::imgConnectionBand, true);
  f.setVisible(Control::imgLogo, true);
  f.setVisible(Control::imgLTPChange, false);
  f.setVisible(Control::lblConnectionStatus, true);
  f.setForeColor(Control::lblConnectionStatus, Rgb{255, 0, 0});
  f.setCaption(Control::lblConnectionStatus, "Error in Connection...");
  f.setFontName(Control::lblConnectionStatus, "Verdana");
  for (Control c : kCurrencies) f.setEnabled(c, false);
}

struct Look {
  const char* name;
  void (*apply)(Face&);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Look's namespace. Failure
// messages then show "error" instead of the struct's raw bytes.
inline void PrintTo(const Look& look, std::ostream* out) { *out << look.name; }

// The looks every window binding's face is compared in.
inline constexpr Look kLooks[] = {
    {"connecting", connectingLook}, {"connected", connectedLook}, {"error", errorLook}};

// Records the window's events as text, one line each.
class RecordingEvents final : public WindowEvents {
 public:
  std::vector<std::string> lines;

  void onClick(Control c) override { lines.push_back("click " + std::string(controlName(c))); }
  void onMouseDown(Control c, std::int16_t b, std::int16_t s, float x, float y) override {
    mouse("down", c, b, s, x, y);
  }
  void onMouseMove(Control c, std::int16_t b, std::int16_t s, float x, float y) override {
    mouse("move", c, b, s, x, y);
  }
  void onMouseUp(Control c, std::int16_t b, std::int16_t s, float x, float y) override {
    mouse("up", c, b, s, x, y);
  }
  void Form_MouseMove(std::int16_t b, std::int16_t s, float x, float y) override {
    std::ostringstream out;
    out << "Form_MouseMove " << b << ' ' << s << ' ' << x << ' ' << y;
    lines.push_back(out.str());
  }
  void onDisplayChange() override { lines.push_back("onDisplayChange"); }
  void Form_QueryUnload() override { lines.push_back("Form_QueryUnload"); }
  void Form_Unload() override { lines.push_back("Form_Unload"); }
  void Form_Terminate() override { lines.push_back("Form_Terminate"); }

 private:
  // Gives lines such as "down imgBG 2 1 1635 240": event, control, button, shift, x, y. The
  // default stream format prints a whole-numbered float without decimals, and expected strings in
  // the tests rely on that.
  void mouse(const char* what, Control c, std::int16_t b, std::int16_t s, float x, float y) {
    std::ostringstream out;
    out << what << ' ' << controlName(c) << ' ' << b << ' ' << s << ' ' << x << ' ' << y;
    lines.push_back(out.str());
  }
};

}  // namespace mw::test
