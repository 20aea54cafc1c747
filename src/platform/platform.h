#pragma once

#include "platform/background_work.h"
#include "platform/clock.h"
#include "platform/face.h"
#include "platform/file_system.h"
#include "platform/http_transfer.h"
#include "platform/internet_settings.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "platform/program_info.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "platform/timer.h"
#include "platform/tray.h"
#include "platform/user_name.h"
#include "platform/window.h"
#include "platform/xml_reader.h"

namespace mw {

// Every service the gadget's logic uses, passed in once at construction.
struct Platform {
  Face& face;
  Window& window;
  TimerFactory& timers;
  TrayIcon& tray;
  PopupMenuFactory& menus;
  MessageBox& messageBox;
  HttpTransferFactory& http;
  InternetSettings& internetSettings;
  XmlReader& xml;
  FileSystem& fileSystem;
  Shell& shell;
  UserName& userName;
  SingleInstance& singleInstance;
  Clock& clock;
  ProgramInfo& program;
  BackgroundWork& background;
};

}  // namespace mw
