#include <time.h>

#include <cstdio>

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

}  // namespace mw::startup_report
