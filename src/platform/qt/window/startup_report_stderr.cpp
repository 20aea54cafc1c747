#include <time.h>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/qt/window/startup_report.h"

namespace mw::startup_report {

void captionShown(Control control, const std::string& text) {
  static bool reported = false;
  if (reported || control != Control::lblContract || text.empty()) return;
  reported = true;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stderr, "first-quote-ms %.3f\n",
               static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6);
}

void watch(QWidget& window) {
  // A hundred wake-ups a second would skew the CPU figures of the same
  // build: the probe runs only when asked for.
  if (qEnvironmentVariableIsEmpty("MW_BUSY_PROBE")) return;
  constexpr qint64 kPeriodMs = 10;
  constexpr int kTicksPerReport = 100;  // about a second
  struct Probe {
    QElapsedTimer since;
    qint64 worst = 0;
    int ticks = 0;
  };
  auto probe = std::make_shared<Probe>();
  probe->since.start();
  auto* timer = new QTimer(&window);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, &window, [probe] {
    probe->worst = std::max(probe->worst, probe->since.restart() - kPeriodMs);
    if (++probe->ticks < kTicksPerReport) return;
    // The worst of each second, so that a script can leave out the start-up.
    std::fprintf(stderr, "probe-late-ms %lld\n", static_cast<long long>(probe->worst));
    std::fflush(stderr);
    probe->worst = 0;
    probe->ticks = 0;
  });
  timer->start(kPeriodMs);
}

}  // namespace mw::startup_report
