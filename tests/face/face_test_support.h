/*
 * Compares two pictures pixel by pixel and gives the share that agree, from 0.0 to 1.0, so that a
 * test can demand a close match instead of an identical one.
 */
#pragma once

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "face/face_cases.h"

namespace mw::test {

// The share of pixels whose channels all differ by at most the tolerance.
inline double matchingShare(const QImage& a, const QImage& b, int tolerance) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  // Pictures of different sizes, or two null ones, score 0.0, which also keeps the division at the
  // end away from zero pixels.
  if (x.size() != y.size() || x.isNull()) return 0.0;
  qint64 matching = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      const int d = std::max(
          {std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
           std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
      if (d <= tolerance) ++matching;
    }
  }
  return static_cast<double>(matching) / (static_cast<double>(x.width()) * x.height());
}

}  // namespace mw::test
