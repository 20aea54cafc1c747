/*
 * Empty bodies let callers report unconditionally, at no measuring cost.
 */
#include "platform/qt/window/startup_report.h"

namespace mw::startup_report {

void captionShown(Control, const std::string&) {}

void watch(QWidget&) {}

}  // namespace mw::startup_report
