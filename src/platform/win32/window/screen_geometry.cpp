#include "platform/win32/window/screen_geometry.h"

#include <shellapi.h>

#include "platform/work_area.h"

namespace mw::win32 {

namespace {
Rect toRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
}  // namespace

MonitorArea monitorArea(HWND window) {
  MonitorArea area;
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info)) {
    area.monitor = info.rcMonitor;
    area.work = info.rcWork;
  }
  return area;
}

Rect taskbarOnMonitor(const MonitorArea& area) {
  APPBARDATA bar{};
  bar.cbSize = sizeof(bar);
  if (SHAppBarMessage(ABM_GETTASKBARPOS, &bar)) {
    RECT on{};
    // Only the taskbar of the window's own monitor bounds the window.
    if (IntersectRect(&on, &bar.rc, &area.monitor) && !EqualRect(&bar.rc, &area.monitor)) {
      return toRect(on);
    }
  }
  return taskbarBand(toRect(area.monitor), toRect(area.work));
}

}  // namespace mw::win32
