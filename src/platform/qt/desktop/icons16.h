#pragma once

#include <QIcon>
#include <string_view>

namespace mw {

// The 16-pixel picture ":/icons16/<key>.svg" as an icon that renders at any
// size asked of it; a null icon while the picture is missing.
QIcon icon16(std::string_view key);

}  // namespace mw
