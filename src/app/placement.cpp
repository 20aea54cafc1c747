#include "app/placement.h"

#include "platform/failure.h"
#include "support/checked.h"

namespace mw::placement {

std::int32_t taskbarHeightTwips(const Rect& taskbar) {
  std::int32_t pixels = 0;
  std::int32_t twips = 0;
  if (!checked::subtract(taskbar.bottom, taskbar.top, pixels) ||
      !checked::multiply(pixels, kTaskbarTwipsPerPixel, twips)) {
    throw Failure("Overflow");
  }
  return twips;
}

float rightLimit(const Window& window) {
  const Point screen = window.screenSizePixels();
  return static_cast<float>(static_cast<double>(screen.x) * window.twipsPerPixelX() -
                            static_cast<double>(window.Width()));
}

float bottomLimit(const Window& window, const Rect& taskbar) {
  const std::int32_t taskbarTwips = taskbarHeightTwips(taskbar);
  const Point screen = window.screenSizePixels();
  return static_cast<float>(static_cast<double>(screen.y) * window.twipsPerPixelY() -
                            static_cast<double>(window.Height()) -
                            static_cast<double>(taskbarTwips));
}

}  // namespace mw::placement
