#pragma once

#include <QRect>
#include <span>

#include "platform/face.h"
#include "platform/qt/window/face_controls.h"

// The face's layout: where each control sits, what it shows at creation and
// how it looks. Places are in twips, 15 to the pixel.
namespace mw::layout {

inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kWidthPixels = 150;
inline constexpr int kHeightPixels = 223;
inline constexpr const char* kFontFamily = "Verdana";

struct Place {
  int left, top, width, height;  // twips
};

struct ImageLayout {
  Control id;
  Place place;
  MouseRole role;
  bool fit;
  bool hand;
  const char* picture;  // resource path; "" for none
  const char* toolTip;  // "" for none
};

struct LabelLayout {
  Control id;
  Place place;
  const char* text;
  FaceLabel::Anchor anchor;
  int pixelSize;
  bool bold;
  Rgb colour;
};

// The frame frmBg behind every control, and its colour.
inline constexpr Place kFrame{0, 0, 2250, 3350};
inline constexpr Rgb kFrameColour{192, 192, 192};

// The controls, front first.
std::span<const ImageLayout> images();
std::span<const LabelLayout> labels();

// A place in whole pixels: the corner to the nearest pixel, a half to the
// even neighbour (36.7 -> 37, 3.3 -> 3); the size in whole pixels.
QRect pixelRect(const Place& place);

}  // namespace mw::layout
