#include "app/tray_state.h"

#include "platform/failure.h"
#include "support/text.h"

namespace mw {

namespace {
constexpr const char* kMenuName = "SysTray";
}  // namespace

PopupMenuObject& TrayState::menu() const {
  if (!cP_) throw Failure(kNoMenuObject);
  return *cP_;
}

void TrayState::addIcon() { (void)tray_.add(kTooltip); }

void TrayState::DeleteNotifiyIcon() noexcept {
  // Only the first of the closing notifications finds an icon; the others
  // get false, which is no failure.
  trapped(report_, "DeleteNotifiyIcon", [this] { (void)tray_.remove(); });
}

void TrayState::hideStep() {
  menu().ItemEnabled(menu().IndexForKey("restore"), true);
  menu().ItemEnabled(menu().IndexForKey("minimize"), false);
  window_.hide();
}

void TrayState::restoreStep() {
  menu().ItemEnabled(menu().IndexForKey("restore"), false);
  menu().ItemEnabled(menu().IndexForKey("minimize"), true);
  showInFront();
}

void TrayState::showInFront() {
  window_.setWindowStateNormal();
  window_.setForeground();
  window_.show();
}

void TrayState::trayMenu() {
  const Point at = window_.cursorPos();
  // The object is looked up before every call: the menu's own click may
  // release it.
  menu().RestoreMenu(kMenuName);
  (void)menu().ShowAtCursor(at.x, at.y, 0, PopupMenuObject::kTrue);
  menu().StoreMenu(kMenuName);
}

int TrayState::messageCode(float x, int twipsPerPixelX) {
  if (twipsPerPixelX == 0) throw Failure("Division by zero");
  return roundHalfEven32(static_cast<double>(x) / static_cast<double>(twipsPerPixelX));
}

void TrayState::Form_MouseMove(std::int16_t, std::int16_t, float x, float) noexcept {
  trapped(report_, "Form_MouseMove", [&] {
    switch (messageCode(x, window_.twipsPerPixelX())) {
      case TrayIcon::kLeftButtonUp:
        restoreStep();
        break;
      case TrayIcon::kLeftButtonDoubleClick:
        showInFront();  // the menu items stay as they are
        break;
      case TrayIcon::kRightButtonUp:
        trayMenu();
        break;
      default:
        break;
    }
  });
}

void TrayState::imgMinimize_Click() noexcept {
  // The click traps nothing itself; with nothing above it to report a
  // failure, it is logged under the click's own name.
  trapped(report_, "imgMinimize_Click", [this] { hideStep(); });
}

}  // namespace mw
