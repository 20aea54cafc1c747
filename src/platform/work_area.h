#pragma once

#include "platform/window.h"

namespace mw {

// The taskbar among the parts of a screen that its work area leaves out: the
// bottom band, else the top, the left or the right one; all zeros when the
// whole screen is available or the work area is not inside the screen.
// Right and bottom are one past the last pixel, as the system's rectangles are.
constexpr Rect taskbarBand(const Rect& screen, const Rect& work) {
  const bool empty = work.right <= work.left || work.bottom <= work.top;
  const bool inside = work.left >= screen.left && work.top >= screen.top &&
                      work.right <= screen.right && work.bottom <= screen.bottom;
  if (empty || !inside) return {};
  if (work.bottom < screen.bottom) return {screen.left, work.bottom, screen.right, screen.bottom};
  if (work.top > screen.top) return {screen.left, screen.top, screen.right, work.top};
  if (work.left > screen.left) return {screen.left, screen.top, work.left, screen.bottom};
  if (work.right < screen.right) return {work.right, screen.top, screen.right, screen.bottom};
  return {};
}

}  // namespace mw
