// Placeholder until this part lands; replaced by its implementation.
#include "app/tray_state.h"
namespace mw {
void TrayState::addIcon() {}
void TrayState::DeleteNotifiyIcon() noexcept {}
void TrayState::hideStep() {}
void TrayState::restoreStep() {}
void TrayState::Form_MouseMove(std::int16_t, std::int16_t, float, float) noexcept {}
void TrayState::imgMinimize_Click() noexcept {}
}  // namespace mw
