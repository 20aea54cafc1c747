#pragma once

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window.h"

namespace mw::test {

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
  void mouse(const char* what, Control c, std::int16_t b, std::int16_t s, float x, float y) {
    std::ostringstream out;
    out << what << ' ' << controlName(c) << ' ' << b << ' ' << s << ' ' << x << ' ' << y;
    lines.push_back(out.str());
  }
};

// The share of pixels whose channels all differ by at most the tolerance.
inline double matchingShare(const QImage& a, const QImage& b, int tolerance) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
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
