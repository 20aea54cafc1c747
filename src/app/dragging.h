#pragma once

#include <cstdint>
#include <memory>

#include "platform/face.h"
#include "platform/popup_menu.h"
#include "platform/window.h"
#include "support/reporter.h"

namespace mw {

// Moving the borderless window by its face, and the face's right-button menu.
class Dragging {
 public:
  // taskbarRect: the window's, which the end of a drag reads anew for the
  // screen the window was dropped on.
  Dragging(Window& window, std::unique_ptr<PopupMenuObject>& cP, Rect& taskbarRect,
           const Reporter& report)
      : window_(window), cP_(cP), taskbarRect_(taskbarRect), report_(report) {}

  // The twelve controls that route their mouse events here.
  static bool isRouted(Control c);

  void MouseDown(std::int16_t button, std::int16_t shift, float x, float y) noexcept;
  void MouseMove(std::int16_t button, std::int16_t shift, float x, float y) noexcept;
  void MouseUp(std::int16_t button, std::int16_t shift, float x, float y) noexcept;

  // Brings the window back within the limits that end a drag, against the
  // screen and the taskbar rectangle as they are now; a window within them
  // stays put. Raises as the limits do.
  void keepOnScreen();

  float dragStartX() const { return dragStartX_; }
  std::int32_t dragStartY() const { return dragStartY_; }

 private:
  // Top - (dragStartY - Y) in double precision, stored as a single.
  float moveStepTop(float top, float y) const;

  Window& window_;
  std::unique_ptr<PopupMenuObject>& cP_;
  Rect& taskbarRect_;
  const Reporter& report_;
  float dragStartX_ = 0;
  std::int32_t dragStartY_ = 0;
};

}  // namespace mw
