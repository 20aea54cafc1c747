// Placeholder until this part lands; replaced by its implementation.
#include "config/server_notices.h"
namespace mw {
void ServerNotices::ShowServerMessage() noexcept {}
void ServerNotices::CheckForNewVersion() noexcept {}
}  // namespace mw
