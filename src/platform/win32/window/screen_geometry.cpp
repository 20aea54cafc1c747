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
  if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) {
    area.monitor = info.rcMonitor;
    area.work = info.rcWork;
  }
  return area;
}

Rect taskbarOnMonitor(const MonitorArea& area) {
  // What the work area leaves out is what the window must keep clear of,
  // whatever shell draws it.
  const Rect band = taskbarBand(toRect(area.monitor), toRect(area.work));
  if (band != Rect{}) return band;
  // None: a taskbar that hides itself still pops up where the shell says.
  APPBARDATA bar{};
  bar.cbSize = sizeof(bar);
  RECT on{};
  if (SHAppBarMessage(ABM_GETTASKBARPOS, &bar) && IntersectRect(&on, &bar.rc, &area.monitor) &&
      !EqualRect(&on, &area.monitor)) {
    return toRect(on);
  }
  return {};
}

}  // namespace mw::win32
