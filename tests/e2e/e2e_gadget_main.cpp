// The real gadget for the end-to-end tests: the same program, started with
// the configuration address the test gives (MW_E2E_CONFIG_URL), and writing
// what its face shows to MW_E2E_FACE_FILE ten times a second, so that the
// tests read the face instead of guessing from pixels. MW_E2E_HTTP_TIMEOUT_MS
// shortens the transfer time-out, so that a stalled server costs seconds;
// MW_E2E_CA_FILE names the test authority that signed the simulator's
// certificate.
// A build with AddressSanitizer also writes its live heap ("heap" line).
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QSaveFile>
#include <QTimer>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "main/gadget_main.h"
#include "platform/qt/window/face_controls.h"
#include "platform/qt/window/gadget_widget.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface, whose header GCC does
// not install.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

void writeFace(const mw::GadgetWidget& window, const QString& path) {
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return;
  QString text;
  text += QStringLiteral("window\t%1\n").arg(window.QWidget::isVisible() ? 1 : 0);
  text += QStringLiteral("platform\t%1\n").arg(QGuiApplication::platformName());
#if defined(__SANITIZE_ADDRESS__)
  // The allocator's live bytes leave out the quarantine of freed blocks,
  // which makes the resident size of such a build grow by design.
  text += QStringLiteral("heap\t%1\n")
              .arg(static_cast<qulonglong>(__sanitizer_get_current_allocated_bytes()));
#endif
  for (int i = 0; i < mw::kControlCount; ++i) {
    const auto c = static_cast<mw::Control>(i);
    const QWidget* w = window.control(c);
    QString content;
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
      content = label->text();
    } else if (const auto* image = qobject_cast<const mw::FaceImage*>(w)) {
      content = image->picturePath();
    }
    text += QString::fromLatin1(mw::controlName(c).data(),
                                static_cast<qsizetype>(mw::controlName(c).size())) +
            QStringLiteral("\t%1\t%2\t").arg(w->isHidden() ? 0 : 1).arg(w->isEnabled() ? 1 : 0) +
            content.replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n');
  }
  out.write(text.toUtf8());
  out.commit();
}

std::optional<std::chrono::milliseconds> timeoutFromEnvironment() {
  const char* text = std::getenv("MW_E2E_HTTP_TIMEOUT_MS");
  if (!text) return std::nullopt;
  const std::string_view digits{text};
  long ms = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || ms <= 0) {
    return std::nullopt;
  }
  return std::chrono::milliseconds{ms};
}

}  // namespace

int main(int argc, char** argv) {
  const char* url = std::getenv("MW_E2E_CONFIG_URL");
  const QString faceFile = QString::fromLocal8Bit(qgetenv("MW_E2E_FACE_FILE"));
  return mw::runGadget(
      argc, argv, url ? url : "",
      [faceFile](mw::GadgetWidget& window) {
        if (faceFile.isEmpty()) return;
        auto* timer = new QTimer(&window);
        QObject::connect(timer, &QTimer::timeout, &window,
                         [&window, faceFile] { writeFace(window, faceFile); });
        timer->start(100);
      },
      mw::TestTransferSettings{timeoutFromEnvironment(),
                               qEnvironmentVariable("MW_E2E_CA_FILE").toStdString()});
}
