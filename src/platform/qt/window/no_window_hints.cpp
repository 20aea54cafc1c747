#include "platform/qt/window/window_hints.h"

// Window systems where Qt's window flags say all there is to say.
namespace mw::window_hints {

void skipTaskbar(const QWidget&) {}

std::optional<QPoint> positionOnScreen(const QWidget&) { return std::nullopt; }

bool activatePreviousWindow(const QWidget&) { return false; }

}  // namespace mw::window_hints
