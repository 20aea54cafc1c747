#pragma once

#include <string>

#include "platform/face.h"

class QWidget;

// Measurements: a build made for them reports on standard error the moment
// the first contract caption reaches the face, on the monotonic clock that
// the measuring script reads too, and how late a 10 ms probe timer on the
// window's thread has run at worst, which is the longest the thread was busy
// in one go. Every other build does nothing.
namespace mw::startup_report {

void captionShown(Control control, const std::string& text);
// Starts the probe timer, owned by the window, when MW_BUSY_PROBE is set.
void watch(QWidget& window);

}  // namespace mw::startup_report
