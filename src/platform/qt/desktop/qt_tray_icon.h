#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QSystemTrayIcon>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/tray.h"

namespace mw {

// The notification-area icon over QSystemTrayIcon. Its activations reach
// onMessage as the mouse messages the gadget decodes, one event-loop pass
// later (never inside the tray's own mouse handling, which the handler could
// otherwise tear down):
//   Trigger (left click)    -> 514 (left button released)
//   DoubleClick             -> 515, 514 (the double-click, then its release),
//                              preceded by 514 when no Trigger came just
//                              before it
//   Context (right click)   -> 517 (right button released)
//   MiddleClick             -> 520 (middle button released)
// A double-click thus always gives 514, 515, 514, as on the system the
// gadget was made for: the X11 tray reports a Trigger for the first press
// and DoubleClick for the second; other trays may report the DoubleClick
// alone.
// No context menu of Qt's own is ever set: the gadget shows its own.
class QtTrayIcon final : public TrayIcon {
 public:
  static constexpr int kMiddleButtonUp = 520;

  QtTrayIcon(QIcon icon, std::function<void(int messageCode)> onMessage);
  ~QtTrayIcon() override;

  // Shows the icon with the tooltip. False when the desktop has no
  // notification area (the icon is shown anyway, should one appear).
  bool add(const std::string& tooltip) override;
  // Hides the icon; false when it was not shown.
  bool remove() override;

  // The codes an activation stands for; triggerJustBefore: a Trigger was
  // reported within the double-click interval before this activation.
  static std::vector<int> messagesFor(QSystemTrayIcon::ActivationReason reason,
                                      bool triggerJustBefore);

  QSystemTrayIcon& systemTrayIcon() { return tray_; }

 private:
  void onActivated(QSystemTrayIcon::ActivationReason reason);
  void deliverPending();

  QSystemTrayIcon tray_;
  std::function<void(int)> onMessage_;
  QElapsedTimer sinceTrigger_;
  std::deque<int> pending_;
  bool deliveryPosted_ = false;
};

}  // namespace mw
