#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "platform/face.h"
#include "platform/keyed_image_list.h"

namespace mw {

// An image list whose pictures are SVG resources named "<folder>/<key>.svg".
// A picture that is missing draws nothing: the lookups give a null pixmap or
// icon, never a failure; only an unknown key is one.
class QtImageList final : public KeyedImageList {
 public:
  QtImageList(QString folder, std::span<const std::string_view> keys);

  // The face's two lists, keys in their fixed order.
  static const QtImageList& images();
  static const QtImageList& icons16();

  // Raise mw::Failure for a key that is not in the list.
  QString resourcePath(std::string_view key) const;
  // The picture rendered at logicalSize (its own size when empty) for a
  // device pixel ratio, so that it stays crisp on dense screens.
  QPixmap pixmap(std::string_view key, QSize logicalSize = {}, qreal devicePixelRatio = 1.0) const;
  // An icon that renders the picture at whatever size is asked of it.
  QIcon icon(std::string_view key) const;

 private:
  QString folder_;
};

// Renders an SVG resource; a null pixmap when it is missing or broken.
QPixmap renderSvg(const QString& path, QSize logicalSize, qreal devicePixelRatio);
// The SVG's own size in pixels; empty when it is missing or broken.
QSize svgSize(const QString& path);

}  // namespace mw
