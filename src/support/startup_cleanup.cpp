// Placeholder until this part lands; replaced by its implementation.
#include "support/startup_cleanup.h"
namespace mw {
void StartupCleanup::DeleteStartUpFolderFiles() noexcept {}
std::string StartupCleanup::localUserName() noexcept { return {}; }
}  // namespace mw
