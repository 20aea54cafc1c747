#pragma once

#include <string>

#include "platform/face.h"

// Start-up measurements: a build made for them reports the moment the first
// contract caption reaches the face on standard error, on the monotonic
// clock that the measuring script reads too. Every other build does nothing.
namespace mw::startup_report {

void captionShown(Control control, const std::string& text);

}  // namespace mw::startup_report
