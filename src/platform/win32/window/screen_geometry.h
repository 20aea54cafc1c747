#pragma once

#include "platform/win32/support/windows_api.h"

#include "platform/window.h"

namespace mw::win32 {

// The monitor that holds most of the window (the nearest one when none
// holds any of it), and its work area, in device pixels of the virtual
// screen.
struct MonitorArea {
  RECT monitor{};
  RECT work{};
};
MonitorArea monitorArea(HWND window);

// The taskbar on that monitor: the band that its work area leaves out; where
// the work area is the whole monitor (a taskbar that hides itself), the
// rectangle the shell gives, if it lies on this monitor. Device pixels.
Rect taskbarOnMonitor(const MonitorArea& area);

}  // namespace mw::win32
