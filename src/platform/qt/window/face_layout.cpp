/*
 * Passes the design's control tables on unchanged and turns its rounded places and picture names
 * into Qt types.
 */
#include "platform/qt/window/face_layout.h"

namespace mw::layout {

std::span<const ImageLayout> images() { return design::kImages; }
std::span<const LabelLayout> labels() { return design::kLabels; }

QRect pixelRect(const Place& p) {
  const design::PixelRect r = design::pixelRect(p);
  return {r.left, r.top, r.width, r.height};
}

QString picturePath(std::string_view picture) {
  // Without this, an empty name would give ":/.svg" instead of the empty path that means no
  // picture.
  if (picture.empty()) return {};
  return QStringLiteral(":/%1.svg")
      .arg(QLatin1String(picture.data(), static_cast<qsizetype>(picture.size())));
}

}  // namespace mw::layout
