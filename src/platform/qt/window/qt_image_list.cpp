#include "platform/qt/window/qt_image_list.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <cmath>

#include "platform/failure.h"

namespace mw {

QPixmap renderSvg(const QString& path, QSize logicalSize, qreal devicePixelRatio) {
  if (!QFile::exists(path)) return {};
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
  QPixmap pixmap(devicePixels);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(devicePixels)));
  }
  pixmap.setDevicePixelRatio(devicePixelRatio);
  QPixmapCache::insert(cacheKey, pixmap);
  return pixmap;
}

QSize svgSize(const QString& path) {
  if (!QFile::exists(path)) return {};
  QSvgRenderer renderer(path);
  return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QtImageList::QtImageList(QString folder, std::vector<std::string> keys)
    : folder_(std::move(folder)), keys_(std::move(keys)) {}

const QtImageList& QtImageList::images() {
  static const QtImageList list(QStringLiteral(":/images"),
                                {"down", "equal", "up", "usd", "usd_on", "euro", "euro_on", "gbp",
                                 "gbp_on", "jpy", "jpy_on"});
  return list;
}

const QtImageList& QtImageList::icons16() {
  static const QtImageList list(QStringLiteral(":/icons16"),
                                {"restore", "about", "charts", "circular", "close", "events",
                                 "zelora", "minimize", "news", "pr", "ql", "maximize", "cu"});
  return list;
}

int QtImageList::count() const { return static_cast<int>(keys_.size()); }

std::string QtImageList::key(int position) const {
  if (position < 1 || position > count()) throw Failure("Index out of bounds");
  return keys_[static_cast<std::size_t>(position - 1)];
}

int QtImageList::position(std::string_view key) const {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == key) return static_cast<int>(i) + 1;
  }
  throw Failure("Element not found");
}

bool QtImageList::contains(std::string_view key) const {
  for (const auto& k : keys_) {
    if (k == key) return true;
  }
  return false;
}

QString QtImageList::resourcePath(std::string_view key) const {
  (void)position(key);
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
