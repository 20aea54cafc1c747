/*
 * Turns mouse events on the window's face into window moves or the popup menu. A left press stores
 * the start point in dragStartX_ and dragStartY_, each move shifts the window by the pointer's
 * distance from it, and the release takes a last step or puts the window back on a limit. The
 * owner shares cP_ and taskbarRect_ by reference, so changes on either side are seen by both.
 */
#include "app/dragging.h"

#include "app/placement.h"
#include "app/tray_state.h"
#include "platform/failure.h"
#include "support/text.h"

namespace mw {

namespace {

constexpr const char* kMenuName = "SysTray";

// cP_ is empty until the start-up builds the menu; the throw then ends up in MouseDown's trap
// instead of a null dereference.
PopupMenuObject& menuOf(const std::unique_ptr<PopupMenuObject>& cP) {
  if (!cP) throw Failure(TrayState::kNoMenuObject);
  return *cP;
}

std::int32_t whole(float value) { return roundHalfEven32(static_cast<double>(value)); }

}  // namespace

// The form asks this before it forwards an event, so pressing a control left to the default, such
// as imgClose, starts no drag.
bool Dragging::isRouted(Control c) {
  switch (c) {
    case Control::imgConnectionBand:
    case Control::imgLogo:
    case Control::imgBG:
    case Control::imgLTPChange:
    case Control::lblConnectionStatus:
    case Control::lblContract:
    case Control::lblDate:
    case Control::lblFooterDate:
    case Control::lblHeading:
    case Control::lblLTP:
    case Control::lblPriceChange:
    case Control::lblValue:
      return true;
    default:
      return false;
  }
}

void Dragging::MouseDown(std::int16_t button, std::int16_t, float x, float y) noexcept {
  trapped(report_, "MouseDown", [&] {
    if (button == 1) {
      window_.setMousePointer(MousePointer::SizeAll);
      dragStartX_ = x;
      dragStartY_ = whole(y);
    } else if (button == 2) {
      menuOf(cP_).RestoreMenu(kMenuName);
      // The component places the menu; it gets the event's own twips.
      const std::int32_t x1 = whole(x);
      const std::int32_t y1 = whole(y);
      // The three points form a corner: a click at (100, 50) gives (100, 50), (110, 50) and (110,
      // 60).
      const std::int32_t x2 = whole(x + 10.0f);
      const std::int32_t y3 = whole(y + 10.0f);
      (void)menuOf(cP_).ShowAtPoint(x1, y1, x2, y1, x2, y3, PopupMenuObject::kTrue);
      menuOf(cP_).StoreMenu(kMenuName);
    }
  });
}

void Dragging::MouseMove(std::int16_t button, std::int16_t, float x, float y) noexcept {
  if (button != 1) return;  // only the left button alone drags
  trapped(report_, "MouseMove", [&] {
    // Pressed at x 300 and now at 345, a window at 1000 goes to 1000 - (300 - 345) = 1045. The
    // start point stays unchanged during the drag.
    window_.setLeft(window_.Left() - (dragStartX_ - x));
    window_.setTop(moveStepTop(window_.Top(), y));
  });
}

void Dragging::keepOnScreen() {
  const float rightLimit = placement::rightLimit(window_);
  const float leftLimit = placement::leftLimit(window_);
  const float left = window_.Left();
  if (left > rightLimit) {
    window_.setLeft(rightLimit);
  } else if (left < leftLimit) {
    window_.setLeft(leftLimit);
  }
  // Uses taskbarRect_ as it stands, so the caller must refresh it first, as onDisplayChange does.
  const float bottomLimit = placement::bottomLimit(window_, taskbarRect_);
  const float topLimit = placement::topLimit(window_);
  const float top = window_.Top();
  if (top > bottomLimit) {
    window_.setTop(bottomLimit);
  } else if (top < topLimit) {
    window_.setTop(topLimit);
  }
}

float Dragging::moveStepTop(float top, float y) const {
  // With top 3000, a start of 120 and y 150, the result is 3030.
  return static_cast<float>(static_cast<double>(top) -
                            (static_cast<double>(dragStartY_) - static_cast<double>(y)));
}

void Dragging::MouseUp(std::int16_t button, std::int16_t, float x, float y) noexcept {
  if (button != 1) return;
  trapped(report_, "MouseUp", [&] {
    // The limits of the screen the window is on now: dragged onto another
    // monitor, it stays there.
    const float rightLimit = placement::rightLimit(window_);
    const float leftLimit = placement::leftLimit(window_);
    const float left = window_.Left();
    // The position before the last step is what gets tested; beyond a limit, the window goes to
    // that limit and the step is dropped.
    if (left > rightLimit) {
      window_.setLeft(rightLimit);
    } else if (left >= leftLimit) {
      window_.setLeft(left - (dragStartX_ - x));
    } else {
      window_.setLeft(leftLimit);
    }

    // That screen's taskbar, which may not be the one at the start.
    taskbarRect_ = window_.taskbarRect();
    const float bottomLimit = placement::bottomLimit(window_, taskbarRect_);
    const float topLimit = placement::topLimit(window_);
    const float top = window_.Top();
    if (top > bottomLimit) {
      window_.setTop(bottomLimit);
    } else if (top >= topLimit) {
      window_.setTop(moveStepTop(top, y));
    } else {
      window_.setTop(topLimit);
    }

    window_.setMousePointer(MousePointer::Default);
  });
}

}  // namespace mw
