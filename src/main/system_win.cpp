#include "main/system_services.h"
#include "platform/win/registry_internet_settings.h"
#include "platform/win/win_services.h"
#include "platform/win/win_shell.h"

namespace mw {

SystemServices makeSystemServices() {
  return {std::make_unique<WinClock>(), std::make_unique<WinUserName>(),
          std::make_unique<WinProgramInfo>(), std::make_unique<RegistryInternetSettings>(),
          std::make_unique<WinShell>()};
}

// Windows has one window system.
void chooseWindowSystem() {}

// Windows ends a GUI program through its windows (log-off, shutdown, "End
// task"), and the face already routes their closing to the unload.
void unloadOnTermination(QObject*, std::function<void()>) {}

}  // namespace mw
