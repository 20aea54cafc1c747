/*
 * Turns SVG resources into pixmaps and icons for the keyed image lists. A list maps a key to a
 * resource path, then hands the path to the shared renderer, which goes through Qt's global pixmap
 * cache. Missing files end as null results along the way, while an unknown key stops earlier, in
 * the path lookup.
 */
#include "platform/qt/window/qt_image_list.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <cmath>

#include "platform/face_design.h"
#include "platform/failure.h"

namespace mw {

QPixmap renderSvg(const QString& path, QSize logicalSize, qreal devicePixelRatio) {
  if (!QFile::exists(path)) return {};
  // Keyed on the size as requested, not as resolved below: a default QSize gives "-1x-1", so the
  // own-size picture has an entry of its own.
  const QString cacheKey = QStringLiteral("mw-svg:%1:%2x%3@%4")
                               .arg(path)
                               .arg(logicalSize.width())
                               .arg(logicalSize.height())
                               .arg(devicePixelRatio);
  QPixmap cached;
  if (QPixmapCache::find(cacheKey, &cached)) return cached;

  QSvgRenderer renderer(path);
  if (!renderer.isValid()) return {};
  const QSize size = logicalSize.isEmpty() ? renderer.defaultSize() : logicalSize;
  if (size.isEmpty()) return {};
  // Render straight at the device's resolution instead of scaling a bitmap.
  const QSize devicePixels(static_cast<int>(std::lround(size.width() * devicePixelRatio)),
                           static_cast<int>(std::lround(size.height() * devicePixelRatio)));
  // A 16 x 16 picture at ratio 1.5 gets 24 x 24 device pixels.
  QPixmap pixmap(devicePixels);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // In bands of fewer rows than Qt's raster engine hands to threads of its
    // global pool (96 and more): a picture rendered once would otherwise
    // start threads that stay for half a minute.
    constexpr int kBandRows = 64;
    for (int top = 0; top < devicePixels.height(); top += kBandRows) {
      painter.setClipRect(0, top, devicePixels.width(), kBandRows);
      // Each pass draws the whole picture into the same rectangle and the clip alone picks the
      // rows, so bands meet without seams. At 150 rows the bands start at 0, 64 and 128.
      renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(devicePixels)));
    }
  }
  // Set only after painting: earlier, the painter would count in logical pixels and the
  // device-sized target rectangle would be too large.
  pixmap.setDevicePixelRatio(devicePixelRatio);
  QPixmapCache::insert(cacheKey, pixmap);
  return pixmap;
}

QSize svgSize(const QString& path) {
  if (!QFile::exists(path)) return {};
  QSvgRenderer renderer(path);
  return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QtImageList::QtImageList(QString folder, std::span<const std::string_view> keys)
    : KeyedImageList(keys), folder_(std::move(folder)) {}

namespace {
QString resourceFolder(std::string_view folder) {
  return QStringLiteral(":/") +
         QString::fromLatin1(folder.data(), static_cast<qsizetype>(folder.size()));
}
}  // namespace

const QtImageList& QtImageList::images() {
  // Built on the first call and shared from then on.
  static const QtImageList list(resourceFolder(design::kImagesFolder), design::kImagesKeys);
  return list;
}

const QtImageList& QtImageList::icons16() {
  static const QtImageList list(resourceFolder(design::kIcons16Folder), design::kIcons16Keys);
  return list;
}

QString QtImageList::resourcePath(std::string_view key) const {
  (void)position(key);
  // The explicit length matters, since a string_view need not end in a NUL.
  return folder_ + QLatin1Char('/') +
         QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + QStringLiteral(".svg");
}

QPixmap QtImageList::pixmap(std::string_view key, QSize logicalSize, qreal devicePixelRatio) const {
  return renderSvg(resourcePath(key), logicalSize, devicePixelRatio);
}

QIcon QtImageList::icon(std::string_view key) const {
  const QString path = resourcePath(key);
  // The SVG icon engine renders the picture afresh for every size asked.
  return QFile::exists(path) ? QIcon(path) : QIcon();
}

}  // namespace mw
