#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_image_list.h"
#include "platform/face.h"
#include "platform/failure.h"

namespace mw::test {

// A face that records everything the logic gives it. failWhen lets a test
// make one operation raise, as a real face would for a broken picture.
class FakeFace : public Face {
 public:
  struct ControlState {
    bool visible = true;
    bool enabled = true;
    std::string caption;
    Rgb foreColor{};
    std::string fontName = "Verdana";
    std::string picture;  // key in Images, "" for none
    std::string toolTip;
  };

  FakeFace() {
    // Texts and pictures at creation, as the window's layout gives them.
    at(Control::lblConnectionStatus).caption = "connection...";
    at(Control::lblFooterDate).caption = "Date Time";
    at(Control::lblValue).caption = "Footer Value";
    at(Control::lblHeading).caption = "Footer Heading";
    at(Control::lblPriceChange).caption = "Price Change";
    at(Control::lblLTP).caption = "LTP";
    at(Control::lblContract).caption = "Contract";
    at(Control::lblDate).caption = "Time";
    at(Control::imgJPY).picture = "jpy";
    at(Control::imgGBP).picture = "gbp";
    at(Control::imgEUR).picture = "euro";
    at(Control::imgUSD).picture = "usd_on";
  }

  ControlState& at(Control c) { return state_[static_cast<std::size_t>(c)]; }
  const ControlState& at(Control c) const { return state_[static_cast<std::size_t>(c)]; }

  // Every call in order, as "operation control value".
  std::vector<std::string> calls;
  std::function<bool(const std::string& call)> failWhen;

  void setVisible(Control c, bool v) override {
    record("visible", c, v ? "1" : "0");
    at(c).visible = v;
  }
  void setCaption(Control c, const std::string& t) override {
    record("caption", c, t);
    at(c).caption = t;
  }
  void setForeColor(Control c, Rgb rgb) override {
    record("color", c,
           std::to_string(rgb.r) + "," + std::to_string(rgb.g) + "," + std::to_string(rgb.b));
    at(c).foreColor = rgb;
  }
  void setFontName(Control c, const std::string& f) override {
    record("font", c, f);
    at(c).fontName = f;
  }
  void setPicture(Control c, const std::string& key) override {
    record("picture", c, key);
    (void)images_.position(key);  // raises for an unknown key
    at(c).picture = key;
  }
  void setEnabled(Control c, bool e) override {
    record("enabled", c, e ? "1" : "0");
    at(c).enabled = e;
  }
  void setToolTip(Control c, const std::string& t) override {
    record("tooltip", c, t);
    at(c).toolTip = t;
  }
  const ImageList& Images() const override { return images_; }
  const ImageList& ilsIcons16() const override { return icons_; }

 private:
  void record(const char* op, Control c, const std::string& value) {
    std::string call = std::string(op) + " " + std::string(controlName(c)) + " " + value;
    if (failWhen && failWhen(call)) throw Failure("Injected failure: " + call);
    calls.push_back(std::move(call));
  }

  std::array<ControlState, kControlCount> state_{};
  FakeImageList images_ = FakeImageList::images();
  FakeImageList icons_ = FakeImageList::icons16();
};

}  // namespace mw::test
