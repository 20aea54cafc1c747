#include "main/system_services.h"
#include "platform/win32/system/registry_internet_settings.h"
#include "platform/win32/system/win_services.h"
#include "platform/win32/system/win_shell.h"

namespace mw {

// The Windows program's system services; its window, single instance and
// end of session are the Win32 bindings' (src/main/win32).
SystemServices makeSystemServices() {
  return {std::make_unique<WinClock>(), std::make_unique<WinUserName>(),
          std::make_unique<WinProgramInfo>(), std::make_unique<RegistryInternetSettings>(),
          std::make_unique<WinShell>()};
}

}  // namespace mw
