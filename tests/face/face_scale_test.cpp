// The face on dense screens, fractional ones included (run with
// --scale-factor): every picture is rendered for the device's own pixels and
// drawn on whole device pixels where its place falls, never resampled, so it
// stays as sharp as the artwork allows.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <string>

#include "face_test_support.h"
#include "platform/qt/window/gadget_widget.h"
#include "platform/qt/window/qt_image_list.h"

namespace mw::test {
namespace {

struct Picture {
  Control control;
  const char* path;
  bool fit;
};

// The background, a fitted and an unfitted picture on it, and a currency
// button, whose lettering shows blur first.
const Picture kPictures[] = {
    {Control::imgBG, ":/face/bg.svg", false},
    {Control::imgLogo, ":/face/logo.svg", true},
    {Control::imgCharts, ":/face/charts.svg", false},
    {Control::imgUSD, ":/images/usd_on.svg", true},
};

bool shown(Control c) {
  for (const Picture& p : kPictures) {
    if (p.control == c) return true;
  }
  return false;
}

// Where a logical edge falls on the device: the nearest whole pixel.
int device(int logical, qreal ratio) { return static_cast<int>(std::lround(logical * ratio)); }

// The device pixels a control covers: from its nearest left and top edges
// to its nearest right and bottom ones.
QRect deviceArea(const QWidget& window, const QWidget& control, QSize logicalSize, qreal ratio) {
  const QPoint at = control.mapTo(&window, QPoint(0, 0));
  const QPoint topLeft(device(at.x(), ratio), device(at.y(), ratio));
  const QPoint end(device(at.x() + logicalSize.width(), ratio),
                   device(at.y() + logicalSize.height(), ratio));
  return {topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y())};
}

TEST(FaceScaleTest, PicturesAreDrawnAtTheDevicesResolutionOnWholePixels) {
  ASSERT_TRUE(QFile::exists(QStringLiteral(":/face/bg.svg"))) << "artwork not compiled in";
  GadgetWidget w;
  for (int i = 0; i < kControlCount; ++i) {
    const auto c = static_cast<Control>(i);
    w.setVisible(c, shown(c));
  }
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const qreal ratio = w.devicePixelRatioF();
  const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_ARGB32);

  // What the face must look like: the frame's grey, then each picture
  // rendered for exactly the device pixels it covers and put down unscaled,
  // back to front.
  QImage expected(shot.size(), QImage::Format_ARGB32);
  expected.fill(QColor(192, 192, 192));
  {
    QPainter painter(&expected);
    for (int i = kControlCount - 1; i >= 0; --i) {
      for (const Picture& p : kPictures) {
        if (p.control != static_cast<Control>(i)) continue;
        const QString path = QString::fromLatin1(p.path);
        const QWidget& control = *w.control(p.control);
        const QRect area = deviceArea(w, control, p.fit ? control.size() : svgSize(path), ratio);
        const QPixmap pixmap = renderSvg(path, area.size(), 1.0);
        ASSERT_FALSE(pixmap.isNull()) << p.path;
        painter.drawPixmap(area.topLeft(), pixmap);
      }
    }
  }

  const std::string scale = std::to_string(ratio);
  // A picture drawn a device pixel off or smoothed over changes several
  // percent of the face; antialiasing alone changes nothing here.
  EXPECT_GE(matchingShare(shot, expected, 2), 0.999) << "at scale " << scale;
  for (const Picture& p : kPictures) {
    const QWidget& control = *w.control(p.control);
    const QRect area = deviceArea(w, control, control.size(), ratio);
    EXPECT_GE(matchingShare(shot.copy(area), expected.copy(area), 2), 0.995)
        << controlName(p.control) << " at scale " << scale;
  }
}

}  // namespace
}  // namespace mw::test
