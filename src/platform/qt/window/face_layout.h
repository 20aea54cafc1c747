#pragma once

#include <QRect>
#include <QString>
#include <span>

#include "platform/face_design.h"

// The face's design (platform/face_design.h) in Qt's terms.
namespace mw::layout {

using design::kFontFamily;
using design::kFrame;
using design::kFrameColour;
using design::kHeightPixels;
using design::kTwipsPerPixel;
using design::kWidthPixels;
using design::Place;
using ImageLayout = design::ImageDesign;
using LabelLayout = design::LabelDesign;

// The controls, front first.
std::span<const ImageLayout> images();
std::span<const LabelLayout> labels();

// A place in whole pixels, as the design rounds it.
QRect pixelRect(const Place& place);

// The resource path of a picture of the design; empty for none.
QString picturePath(std::string_view picture);

}  // namespace mw::layout
