// Renders the project's SVG artwork into the bitmaps that the programs and
// their packages embed. Runs on the build machine, also when the target is
// Windows:
//   render-art icons <icon.svg> <output folder> <icon name> <size>...
//       <output folder>/<size>x<size>/<icon name>.png for each size, square
//   render-art ico <icon.svg> <output.ico> <size>...
//       one icon file holding a PNG image of each size
//   render-art scaled <svg root> <output folder> <scale>,... <folder/name.svg>...
//       <output folder>/<folder>_<name>_<scale>.png: each picture at its own
//       size times scale percent
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

// Accepts text only when all of it is a decimal number from 1 to max: "64px", "+5", "0" and an
// empty string are all refused. A number above max is still stored in value, so callers must go by
// the result.
bool parseNumber(std::string_view text, int& value, int max) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && value > 0 && value <= max;
}

QImage render(QSvgRenderer& renderer, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so without this the parts the picture leaves
  // uncovered would show garbage.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // The target is the whole image; whether the picture is stretched or centred in it depends on
  // the aspect ratio mode the caller set on the renderer.
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
}

bool openSvg(QSvgRenderer& renderer, const char* path) {
  if (renderer.load(QString::fromLocal8Bit(path))) return true;
  std::fprintf(stderr, "%s: not a readable SVG picture\n", path);
  return false;
}

// Takes the half-open range of arguments and keeps their order and any duplicates. An empty range
// fails without a message; the argument counts checked in main rule that case out.
bool parseSizes(char** first, char** last, std::vector<int>& sizes) {
  for (char** arg = first; arg != last; ++arg) {
    int size = 0;
    if (!parseNumber(*arg, size, 1024)) {
      std::fprintf(stderr, "%s: not an icon size\n", *arg);
      return false;
    }
    sizes.push_back(size);
  }
  return !sizes.empty();
}

int icons(int argc, char** argv) {
  QSvgRenderer renderer;
  std::vector<int> sizes;
  if (!openSvg(renderer, argv[0]) || !parseSizes(argv + 3, argv + argc, sizes)) return 1;
  // A picture that is not square is centred rather than stretched.
  renderer.setAspectRatioMode(Qt::KeepAspectRatio);
  const QDir output(QString::fromLocal8Bit(argv[1]));
  const QString name = QString::fromLocal8Bit(argv[2]);
  for (const int size : sizes) {
    // Both markers take the same number, so 48 gives "48x48".
    const QString folder = QStringLiteral("%1x%1").arg(size);
    const QString file = output.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    // The folder must exist before save, which creates none; mkpath also succeeds when the folder
    // is already there.
    if (!output.mkpath(folder) || !render(renderer, QSize(size, size)).save(file, "PNG")) {
      std::fprintf(stderr, "%s: could not be written\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}

// Appends the lowest bytes of value, least significant first, as the icon format requires: 38 in 4
// bytes becomes 26 00 00 00 in hexadecimal.
void putLe(QByteArray& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

// The icon format: a directory of entries, each pointing at a PNG image;
// 256 pixels is written as 0.
int ico(int argc, char** argv) {
  QSvgRenderer renderer;
  std::vector<int> sizes;
  if (!openSvg(renderer, argv[0]) || !parseSizes(argv + 2, argv + argc, sizes)) return 1;
  renderer.setAspectRatioMode(Qt::KeepAspectRatio);
  // Every image is encoded before the directory is written, because each entry needs its image's
  // length in bytes and its position.
  std::vector<QByteArray> images;
  for (const int size : sizes) {
    // parseSizes lets sizes up to 1024 through, so the format's tighter limit is checked here,
    // before the output file is opened.
    if (size > 256) {
      std::fprintf(stderr, "%d: an icon file holds at most 256 pixels\n", size);
      return 1;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    render(renderer, QSize(size, size)).save(&buffer, "PNG");
    images.push_back(png);
  }
  QByteArray out;
  // The 6-byte header: a reserved zero, type 1 for an icon, and the number of images.
  putLe(out, 0, 2);
  putLe(out, 1, 2);
  putLe(out, static_cast<std::uint32_t>(sizes.size()), 2);
  // The first image follows the header and one 16-byte entry per size. With two sizes it starts at
  // 6 + 32 = 38; if it is 500 bytes long, the second starts at 538.
  auto offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const auto side = static_cast<std::uint32_t>(sizes[i] == 256 ? 0 : sizes[i]);
    putLe(out, side, 1);
    putLe(out, side, 1);
    putLe(out, 0, 1);   // no palette
    putLe(out, 0, 1);   // reserved
    putLe(out, 1, 2);   // planes
    putLe(out, 32, 2);  // bits per pixel
    putLe(out, static_cast<std::uint32_t>(images[i].size()), 4);
    putLe(out, offset, 4);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  // The images must follow in the order of their entries, or the offsets would point at the wrong
  // ones.
  for (const QByteArray& image : images) out.append(image);
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
    std::fprintf(stderr, "%s: could not be written\n", argv[1]);
    return 1;
  }
  return 0;
}

// Each picture is loaded once and rendered at every scale. The first failure ends the run, leaving
// the files already written in place.
int scaled(int argc, char** argv) {
  const QDir root(QString::fromLocal8Bit(argv[0]));
  const QDir output(QString::fromLocal8Bit(argv[1]));
  std::vector<int> scales;
  for (const QString& text : QString::fromLocal8Bit(argv[2]).split(QLatin1Char(','))) {
    int scale = 0;
    // The bytes need a named variable because the string_view passed to parseNumber only points
    // into them. An empty piece, as in "100,,200", is refused there.
    const QByteArray latin = text.toLatin1();
    if (!parseNumber(std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())),
                     scale, 1000)) {
      std::fprintf(stderr, "%s: not a list of scales in percent\n", argv[2]);
      return 1;
    }
    scales.push_back(scale);
  }
  if (!output.mkpath(QStringLiteral("."))) return 1;
  for (int i = 3; i < argc; ++i) {
    const QString relative = QString::fromLocal8Bit(argv[i]);
    QSvgRenderer renderer;
    // A picture without a default size is refused too, since the scales are percentages of that
    // size.
    if (!renderer.load(root.filePath(relative)) || renderer.defaultSize().isEmpty()) {
      std::fprintf(stderr, "%s: not a readable SVG picture\n", argv[i]);
      return 1;
    }
    QString stem = relative;
    // Four characters go whatever they are, so each argument must end in ".svg". At scale 150,
    // "folder/name.svg" becomes "folder_name_150.png".
    stem.chop(4);  // ".svg"
    stem.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const int scale : scales) {
      // Dividing by 100.0 keeps the fraction for lround, which rounds halves up here: 25 pixels at
      // 150 percent is 37.5 and gives 38.
      const QSize size(
          static_cast<int>(std::lround(renderer.defaultSize().width() * scale / 100.0)),
          static_cast<int>(std::lround(renderer.defaultSize().height() * scale / 100.0)));
      const QString file = output.filePath(QStringLiteral("%1_%2.png").arg(stem).arg(scale));
      if (!render(renderer, size).save(file, "PNG")) {
        std::fprintf(stderr, "%s: could not be written\n", qPrintable(file));
        return 1;
      }
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Without arguments the mode is empty, matches nothing and leads to the usage text.
  const std::string_view mode = argc > 1 ? argv[1] : "";
  // The handlers get the arguments after the mode, so their argv[0] is the first operand. Six is
  // the program, the mode, three operands and at least one size.
  if (mode == "icons" && argc >= 6) return icons(argc - 2, argv + 2);
  if (mode == "ico" && argc >= 5) return ico(argc - 2, argv + 2);
  if (mode == "scaled" && argc >= 6) return scaled(argc - 2, argv + 2);
  std::fprintf(stderr,
               "usage: %s icons <icon.svg> <output folder> <icon name> <size>...\n"
               "       %s ico <icon.svg> <output.ico> <size>...\n"
               "       %s scaled <svg root> <output folder> <scale>,... <folder/name.svg>...\n",
               argv[0], argv[0], argv[0]);
  // Exit code 2 marks a wrong command line, while the handlers return 1 when the work itself
  // fails.
  return 2;
}
