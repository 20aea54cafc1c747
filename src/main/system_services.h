#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/internet_settings.h"
#include "platform/program_info.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "platform/user_name.h"

class QObject;

namespace mw {

// The services whose binding depends on the operating system. Each system
// has one source file (system_<binding>.cpp) that CMake picks; the entry
// point itself names no system.
struct SystemServices {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<UserName> userName;
  std::unique_ptr<ProgramInfo> program;
  std::unique_ptr<InternetSettings> internetSettings;
  std::unique_ptr<Shell> shell;
};

SystemServices makeSystemServices();

// Runs before the application object exists. Where the user has chosen no
// window system integration, picks one on which the gadget can place and
// move its own window.
void chooseWindowSystem();

// The single-instance test for an application title; onActivate runs on the
// GUI thread whenever a later instance asks this one to come to the front.
std::unique_ptr<SingleInstance> makeSingleInstance(std::string appTitle,
                                                   std::function<void()> onActivate);

// Runs `unload` on owner's thread when the system asks the program to end
// other than through its window, so that the tray icon goes with it.
void unloadOnTermination(QObject* owner, std::function<void()> unload);

}  // namespace mw
