#pragma once

#include "fakes/fake_face.h"
#include "fakes/fake_popup_menu.h"
#include "fakes/fake_services.h"
#include "fakes/fake_timer.h"
#include "fakes/fake_window.h"
#include "fakes/memory_file_system.h"
#include "platform/expat/expat_xml_reader.h"
#include "platform/platform.h"

namespace mw::test {

// Every service faked, except XML, which the real reader serves.
struct FakePlatform {
  FakeFace face;
  FakeWindow window;
  FakeTimerFactory timers;
  FakeTray tray;
  FakePopupMenuFactory menus;
  FakeMessageBox messageBox;
  FakeHttp http;
  FakeInternetSettings internetSettings;
  ExpatXmlReader xml;
  MemoryFileSystem fileSystem;
  FakeShell shell;
  FakeUserName userName;
  FakeSingleInstance singleInstance;
  FakeClock clock;
  FakeProgramInfo program;
  FakeBackgroundWork background;

  Platform platform() {
    // The list is matched by position, so its order has to follow Platform's own.
    return Platform{
        face, window,     timers, tray,     menus,          messageBox, http,    internetSettings,
        xml,  fileSystem, shell,  userName, singleInstance, clock,      program, background};
  }
};

}  // namespace mw::test
