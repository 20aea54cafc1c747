/*
 * The four limits are computed in double from the window's current screen and narrowed to float
 * only on return, so large pixel products cannot overflow an integer.
 */
#include "app/placement.h"

#include "platform/failure.h"
#include "support/checked.h"

namespace mw::placement {

std::int32_t taskbarHeightTwips(const Rect& taskbar) {
  std::int32_t pixels = 0;
  std::int32_t twips = 0;
  // Bottom 1080 and top 1040 give 40 * 15 = 600; a failed subtraction skips the multiply.
  if (!checked::subtract(taskbar.bottom, taskbar.top, pixels) ||
      !checked::multiply(pixels, kTaskbarTwipsPerPixel, twips)) {
    throw Failure("Overflow");
  }
  return twips;
}

float leftLimit(const Window& window) {
  return static_cast<float>(static_cast<double>(window.screenRectPixels().left) *
                            window.twipsPerPixelX());
}

float topLimit(const Window& window) {
  return static_cast<float>(static_cast<double>(window.screenRectPixels().top) *
                            window.twipsPerPixelY());
}

float rightLimit(const Window& window) {
  const Rect screen = window.screenRectPixels();
  // Width is already in twips: 1920 * 15 - 3000 = 25800. A window wider than its screen gets a
  // limit left of leftLimit.
  return static_cast<float>(static_cast<double>(screen.right) * window.twipsPerPixelX() -
                            static_cast<double>(window.Width()));
}

float bottomLimit(const Window& window, const Rect& taskbar) {
  // May throw, leaving the caller without a limit.
  const std::int32_t taskbarTwips = taskbarHeightTwips(taskbar);
  const Rect screen = window.screenRectPixels();
  return static_cast<float>(static_cast<double>(screen.bottom) * window.twipsPerPixelY() -
                            static_cast<double>(window.Height()) -
                            static_cast<double>(taskbarTwips));
}

}  // namespace mw::placement
