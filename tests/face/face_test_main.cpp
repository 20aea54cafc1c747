// Runs the face tests inside a QApplication on a fixed set of fonts, so that
// text renders the same on every machine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/qt/single_instance/qt_single_instance.h"
#if MW_FACE_TEST_UNIX_SINGLE_INSTANCE
#include "platform/qt/single_instance/unix_single_instance.h"
#endif
#include "face_test_support.h"

namespace {

constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// A fontconfig configuration that knows DejaVu Sans (regular and bold) and
// nothing else, maps Verdana to it and fixes hinting and antialiasing.
QByteArray fontConfig(const QString& cacheFolder) {
  const QByteArray dir(kDejaVuFolder);
  return QByteArray(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>)") +
         dir + R"(</dir>
  <cachedir>)" +
         cacheFolder.toUtf8() + R"(</cachedir>
  <selectfont>
    <acceptfont>
      <glob>)" +
         dir + R"(/DejaVuSans.ttf</glob>
      <glob>)" +
         dir + R"(/DejaVuSans-Bold.ttf</glob>
    </acceptfont>
    <rejectfont><glob>*</glob></rejectfont>
  </selectfont>
  <alias binding="same">
    <family>Verdana</family>
    <prefer><family>DejaVu Sans</family></prefer>
  </alias>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
    <edit name="lcdfilter" mode="assign"><const>lcdnone</const></edit>
    <edit name="embeddedbitmap" mode="assign"><bool>false</bool></edit>
  </match>
</fontconfig>
)";
}

}  // namespace

namespace mw::test {

int runSingleInstanceChild(const std::string& kind, const std::string& title) {
  bool activated = false;
  const auto onActivate = [&] {
    activated = true;
    QCoreApplication::quit();
  };
  std::unique_ptr<SingleInstance> instance;
  if (kind == "qt") instance = std::make_unique<QtSingleInstance>(title, onActivate);
#if MW_FACE_TEST_UNIX_SINGLE_INSTANCE
  if (kind == "unix") instance = std::make_unique<UnixSingleInstance>(title, onActivate);
#endif
  if (!instance) return 5;
  if (instance->previousInstanceRunning()) return 3;
  std::printf("ready\n");
  std::fflush(stdout);
  QTimer::singleShot(10000, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  if (!activated) return 4;
  std::printf("activated\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace mw::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);

  std::string singleInstanceChild;
  std::string singleInstanceKind = "qt";
  for (int i = 1; i < argc; ++i) {
    constexpr const char* kChild = "--single-instance-child=";
    constexpr const char* kKind = "--single-instance-kind=";
    constexpr const char* kScale = "--scale-factor=";
    if (std::strncmp(argv[i], kChild, std::strlen(kChild)) == 0) {
      singleInstanceChild = argv[i] + std::strlen(kChild);
    } else if (std::strncmp(argv[i], kKind, std::strlen(kKind)) == 0) {
      singleInstanceKind = argv[i] + std::strlen(kKind);
    } else if (std::strncmp(argv[i], kScale, std::strlen(kScale)) == 0) {
      qputenv("QT_SCALE_FACTOR", QByteArray(argv[i] + std::strlen(kScale)));
    }
  }
  // Listing the tests at build time has no display either.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  // Before the application reads any font.
  QTemporaryDir fontFolder;
  if (!fontFolder.isValid()) return 2;
  const QString configPath = fontFolder.filePath(QStringLiteral("fonts.conf"));
  {
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) return 2;
    config.write(fontConfig(fontFolder.filePath(QStringLiteral("cache"))));
  }
  qputenv("FONTCONFIG_FILE", QFile::encodeName(configPath));

  int status = 0;
  {
    QApplication app(argc, argv);
    if (!singleInstanceChild.empty()) {
      status = mw::test::runSingleInstanceChild(singleInstanceKind, singleInstanceChild);
    } else {
      status = RUN_ALL_TESTS();
    }
  }
  return status;
}
