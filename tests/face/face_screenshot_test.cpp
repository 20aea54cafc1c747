// The face as the user sees it, compared with reference pictures at device
// pixel ratios 1 and 2. MW_UPDATE_REFERENCES=1 writes the references afresh.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <string>

#include "face_test_support.h"
#include "platform/qt/window/gadget_widget.h"

namespace mw::test {
namespace {

// Room for antialiasing to differ a little, none for a label one pixel off:
// that alone changes about half a percent of the face.
constexpr int kTolerance = 8;                // per channel
constexpr double kRequiredMatching = 0.998;  // of all pixels

class FaceScreenshotTest : public ::testing::TestWithParam<Look> {};

TEST_P(FaceScreenshotTest, MatchesTheReference) {
  ASSERT_TRUE(QFile::exists(QStringLiteral(":/face/bg.svg"))) << "artwork not compiled in";
  GadgetWidget w;
  GetParam().apply(w);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const qreal dpr = w.devicePixelRatioF();
  const QImage shot = w.grab().toImage();
  // Exactly the client area: the frame's overhang is never drawn.
  ASSERT_EQ(shot.size(), (QSize(150, 223) * dpr));

  const QString name = QStringLiteral("%1@%2x.png").arg(QLatin1String(GetParam().name)).arg(dpr);
  QDir(QStringLiteral(MW_FACE_SCREENSHOT_DIR)).mkpath(QStringLiteral("."));
  shot.save(QDir(QStringLiteral(MW_FACE_SCREENSHOT_DIR)).filePath(name));

  const QString referencePath = QDir(QStringLiteral(MW_FACE_REFERENCE_DIR)).filePath(name);
  if (qEnvironmentVariable("MW_UPDATE_REFERENCES") == QLatin1String("1")) {
    ASSERT_TRUE(shot.save(referencePath)) << referencePath.toStdString();
    return;
  }
  const QImage reference(referencePath);
  ASSERT_FALSE(reference.isNull())
      << "no reference " << referencePath.toStdString() << "; MW_UPDATE_REFERENCES=1 writes it";
  ASSERT_EQ(reference.size(), shot.size());
  EXPECT_GE(matchingShare(shot, reference, kTolerance), kRequiredMatching)
      << "see " << MW_FACE_SCREENSHOT_DIR << "/" << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Looks, FaceScreenshotTest, ::testing::ValuesIn(kLooks),
                         [](const auto& look) { return std::string(look.param.name); });

}  // namespace
}  // namespace mw::test
