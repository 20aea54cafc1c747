#pragma once

#include <cstdint>

#include "platform/window.h"

// Where the window may sit: inside the screen it is on and above that
// screen's taskbar. The start-up places it at the right and bottom limits,
// the end of a drag and a change of the screen bring it back within all four.
// Twips throughout, from the virtual desktop's origin: on the primary screen
// the left and top limits are 0, and a window dragged onto another monitor
// stays there.
namespace mw::placement {

// The taskbar's pixel height counts with this fixed factor, whatever the
// screen's own twips per pixel.
inline constexpr std::int32_t kTaskbarTwipsPerPixel = 15;

// The taskbar's height in twips; raises "Overflow" when it does not fit.
std::int32_t taskbarHeightTwips(const Rect& taskbar);

// The farthest left and up the window's left and top edges may go: the
// screen's own left and top edges.
float leftLimit(const Window& window);
float topLimit(const Window& window);

// The farthest right the window's left edge may go: the screen's right edge
// less the window's width.
float rightLimit(const Window& window);

// The farthest down its top edge may go: the screen's bottom edge less the
// window's height and the taskbar's.
float bottomLimit(const Window& window, const Rect& taskbar);

}  // namespace mw::placement
