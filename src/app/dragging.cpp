// Placeholder until this part lands; replaced by its implementation.
#include "app/dragging.h"
namespace mw {
bool Dragging::isRouted(Control) { return false; }
void Dragging::MouseDown(std::int16_t, std::int16_t, float, float) noexcept {}
void Dragging::MouseMove(std::int16_t, std::int16_t, float, float) noexcept {}
void Dragging::MouseUp(std::int16_t, std::int16_t, float, float) noexcept {}
}  // namespace mw
