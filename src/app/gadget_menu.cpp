// Placeholder until this part lands; replaced by its implementation.
#include "app/gadget_menu.h"
namespace mw {
void GadgetMenu::createMenus() noexcept {}
void GadgetMenu::cP_Click(std::int32_t) noexcept {}
void GadgetMenu::imgCharts_Click() noexcept {}
void GadgetMenu::imgNews_Click() noexcept {}
}  // namespace mw
