#pragma once

#include <string>

#include "platform/noncopyable.h"

namespace mw {

// The icon in the notification area. Its mouse messages reach the logic as
// the window's own mouse move (WindowEvents::Form_MouseMove) with X holding
// the message code in twips: 514 left release, 515 left double-click,
// 517 right release.
class TrayIcon : public Interface {
 public:
  static constexpr int kLeftButtonUp = 514;
  static constexpr int kLeftButtonDoubleClick = 515;
  static constexpr int kRightButtonUp = 517;

  // Shows the window's icon with the tooltip. False when the system refuses.
  virtual bool add(const std::string& tooltip) = 0;
  // False when there is no icon to remove.
  virtual bool remove() = 0;
};

}  // namespace mw
