/*
 * Translates tray activations into mouse codes and hands them to a callback from a queued call.
 * onActivated appends the codes to pending_, and deliverPending later empties that queue in order.
 * sinceTrigger_ carries the time of the last Trigger over to the next activation.
 */
#include "platform/qt/desktop/qt_tray_icon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyleHints>
#include <utility>

namespace mw {

namespace {

// A plain mark, so that the icon can still be found and clicked while its
// picture is missing.
QIcon fallbackIcon() {
  QPixmap pixmap(16, 16);
  // A new QPixmap has undefined contents, so the corners around the disc need this fill.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0, 51, 153));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(1, 1, 14, 14);
  return QIcon(pixmap);
}

}  // namespace

QtTrayIcon::QtTrayIcon(QIcon icon, std::function<void(int)> onMessage)
    : onMessage_(std::move(onMessage)) {
  tray_.setIcon(icon.isNull() ? fallbackIcon() : icon);
  QObject::connect(&tray_, &QSystemTrayIcon::activated, &tray_,
                   [this](QSystemTrayIcon::ActivationReason reason) { onActivated(reason); });
}

QtTrayIcon::~QtTrayIcon() { tray_.hide(); }

bool QtTrayIcon::add(const std::string& tooltip) {
  tray_.setToolTip(QString::fromStdString(tooltip));
  tray_.show();
  return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtTrayIcon::remove() {
  const bool wasShown = tray_.isVisible();
  tray_.hide();
  return wasShown;
}

std::vector<int> QtTrayIcon::messagesFor(QSystemTrayIcon::ActivationReason reason,
                                         bool triggerJustBefore) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      return {kLeftButtonUp};
    case QSystemTrayIcon::DoubleClick:
      if (triggerJustBefore) return {kLeftButtonDoubleClick, kLeftButtonUp};
      return {kLeftButtonUp, kLeftButtonDoubleClick, kLeftButtonUp};
    case QSystemTrayIcon::Context:
      return {kRightButtonUp};
    case QSystemTrayIcon::MiddleClick:
      return {kMiddleButtonUp};
    default:
      return {};
  }
}

void QtTrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason) {
  // Measured before the timer restarts below. With a 400 ms interval, a DoubleClick 250 ms after a
  // Trigger gives 515, 514; after 900 ms it gives 514, 515, 514.
  const bool triggerJustBefore =
      sinceTrigger_.isValid() &&
      sinceTrigger_.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval();
  const std::vector<int> codes = messagesFor(reason, triggerJustBefore);
  if (reason == QSystemTrayIcon::Trigger) {
    sinceTrigger_.start();
  } else if (reason == QSystemTrayIcon::DoubleClick) {
    // One Trigger pairs with one DoubleClick; another DoubleClick right after counts as standing
    // alone.
    sinceTrigger_.invalidate();
  }
  if (codes.empty()) return;
  pending_.insert(pending_.end(), codes.begin(), codes.end());
  // One posted call delivers whatever has gathered by the time it runs.
  if (!deliveryPosted_) {
    deliveryPosted_ = true;
    QMetaObject::invokeMethod(
        &tray_, [this] { deliverPending(); }, Qt::QueuedConnection);
  }
}

void QtTrayIcon::deliverPending() {
  // Cleared before the handler runs, so an activation during a nested event loop posts its own
  // delivery.
  deliveryPosted_ = false;
  const std::deque<int> codes = std::exchange(pending_, {});
  // The loop touches only locals, so it does not depend on members the handler may change or
  // destroy.
  const std::function<void(int)> handler = onMessage_;
  for (int code : codes) {
    if (handler) handler(code);
  }
}

}  // namespace mw
