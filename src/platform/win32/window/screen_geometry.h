#pragma once

#include "platform/win32/services/win32_api.h"
#include "platform/window.h"

namespace mw::win32 {

// The monitor that holds most of the window, and its work area, in device
// pixels of the virtual screen.
struct MonitorArea {
  RECT monitor{};
  RECT work{};
};
MonitorArea monitorArea(HWND window);

// The taskbar's rectangle where it lies on that monitor, as the shell gives
// it; where the shell gives none (another shell, or none at all), the band
// of the monitor that its work area leaves out. Device pixels.
Rect taskbarOnMonitor(const MonitorArea& area);

}  // namespace mw::win32
