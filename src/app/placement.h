#pragma once

#include <cstdint>

#include "platform/window.h"

// Where the window may sit: inside the screen and above the taskbar. The
// start-up places it at both limits, the end of a drag and a change of the
// screen bring it back within them. Twips throughout.
namespace mw::placement {

// The taskbar's pixel height counts with this fixed factor, whatever the
// screen's own twips per pixel.
inline constexpr std::int32_t kTaskbarTwipsPerPixel = 15;

// The taskbar's height in twips; raises "Overflow" when it does not fit.
std::int32_t taskbarHeightTwips(const Rect& taskbar);

// The farthest right the window's left edge may go: the screen's width less
// the window's.
float rightLimit(const Window& window);

// The farthest down its top edge may go: the screen's height less the
// window's and the taskbar's.
float bottomLimit(const Window& window, const Rect& taskbar);

}  // namespace mw::placement
