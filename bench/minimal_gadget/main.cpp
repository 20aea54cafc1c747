// The reference for the gadget's footprint: the least a Qt Widgets program
// needs for the same window (150 x 223, frameless, on top, bottom-right),
// eight labels whose texts change every second and a tray icon. With
// --report-first-window it prints the moment its window is first painted.
// Built as minimal-fetching-gadget, it also does the gadget's job on the
// network (fetching_job.cpp): with --fetch URL it fetches the address with
// libcurl every 3 s and shows the body's size; that is the floor for a
// program that must fetch at all. minimal-gadget links no libcurl. Built as
// minimal-qtnetwork-gadget, it fetches with Qt Network instead
// (qt_network_job.cpp). With --hide its window goes once it has been painted,
// as the gadget's goes to the tray: the labels still change, unseen.
#include <time.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "job.h"

namespace {

double monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

class Window final : public QWidget {
 public:
  Window(bool report, bool hide)
      : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
        report_(report),
        hide_(hide) {
    setFixedSize(150, 223);
    for (std::size_t i = 0; i < labels_.size(); ++i) {
      labels_[i] = new QLabel(this);
      labels_[i]->setTextFormat(Qt::PlainText);
      labels_[i]->setGeometry(4, 4 + static_cast<int>(i) * 26, 142, 22);
    }
    tick();
  }

  void tick() {
    ++ticks_;
    for (std::size_t i = 0; i < labels_.size(); ++i) {
      labels_[i]->setText(QStringLiteral("USDINR %1 %2").arg(i).arg(ticks_ * 7 % 1000));
    }
  }
  void fetched(std::size_t bytes) {
    labels_.back()->setText(QStringLiteral("%1 bytes").arg(static_cast<qulonglong>(bytes)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (report_) {
      report_ = false;
      std::fprintf(stderr, "first-window-ms %.3f\n", monotonicMs());
    }
    if (hide_) {
      hide_ = false;
      QTimer::singleShot(0, this, &QWidget::hide);
    }
    QPainter(this).fillRect(rect(), QColor(0x20, 0x30, 0x40));
  }

 private:
  bool report_;
  bool hide_;
  long ticks_ = 0;
  std::array<QLabel*, 8> labels_{};
};

QIcon trayIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(QColor(0x20, 0x80, 0x40));
  return QIcon(pixmap);
}

}  // namespace

int main(int argc, char** argv) {
  bool report = false;
  bool hide = false;
  const char* fetch = nullptr;
  for (int i = 1; i < argc; ++i) {
    report = report || std::strcmp(argv[i], "--report-first-window") == 0;
    hide = hide || std::strcmp(argv[i], "--hide") == 0;
    if (std::strcmp(argv[i], "--fetch") == 0 && i + 1 < argc) fetch = argv[++i];
  }
  QApplication app(argc, argv);

  Window window(report, hide);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  window.move(area.right() + 1 - window.width(), area.bottom() + 1 - window.height());
  window.show();

  QSystemTrayIcon tray(trayIcon());
  tray.setToolTip(QStringLiteral("minimal gadget"));
  tray.show();

  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, &window, [&window] { window.tick(); });
  timer.start(1000);
  std::unique_ptr<Job> job;
  if (fetch) {
    job = startJob(fetch, [&window](std::size_t bytes) {
      QMetaObject::invokeMethod(
          &window, [&window, bytes] { window.fetched(bytes); }, Qt::QueuedConnection);
    });
    if (!job) {
      std::fprintf(stderr,
                   "this build does not fetch: use minimal-fetching-gadget or "
                   "minimal-qtnetwork-gadget\n");
      return 2;
    }
  }
  return QApplication::exec();
}
