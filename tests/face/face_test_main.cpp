// Runs the face tests inside a QApplication on a fixed set of fonts, so that
// text renders the same on every machine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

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

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);

  for (int i = 1; i < argc; ++i) {
    constexpr const char* kScale = "--scale-factor=";
    if (std::strncmp(argv[i], kScale, std::strlen(kScale)) == 0) {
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

  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
