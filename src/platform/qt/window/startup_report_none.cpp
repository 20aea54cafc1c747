#include "platform/qt/window/startup_report.h"

namespace mw::startup_report {

void captionShown(Control, const std::string&) {}

}  // namespace mw::startup_report
