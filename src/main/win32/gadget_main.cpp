#include "main/win32/gadget_main.h"

#include "platform/win32/support/windows_api.h"
#include <objbase.h>

#include "app/frm_vov_eredi.h"
#include "build_config.h"
#include "main/system_services.h"
#include "platform/callback_barrier.h"
#include "platform/msxml/msxml_reader.h"
#include "platform/threads/thread_background_work.h"
#include "platform/win32/desktop/win32_popup_menu.h"
#include "platform/win32/desktop/win32_tray_icon.h"
#include "platform/win32/services/win32_message_box.h"
#include "platform/win32/services/win32_timer.h"
#include "platform/win32/services/window_thread_post.h"
#include "platform/win32/single_instance/win32_single_instance.h"
#include "platform/win32/system/win_file_system.h"
#include "platform/win32/window/gadget_window.h"
#include "platform/winhttp/winhttp_transfer.h"

namespace mw::win32 {

namespace {

// COM for the window's thread: WIC, the shell and the accessibility
// services are apartment-threaded.
class ComApartment {
 public:
  ComApartment() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (ok_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool ok_;
};

}  // namespace

int runGadget(const std::string& configUrl, const std::function<void(GadgetWindow&)>& onWindow,
              const TestTransferSettings& transfer) {
  const ComApartment com;
  WindowThreadPost windowThread;
  // The artwork, decoded once for the window, the tray icon and the menu.
  Art art;
  GadgetWindow window(art);
  Win32TimerFactory timers;
  Win32TrayIcon tray(art, [&window](int code) { window.deliverTrayMessage(code); });
  Win32PopupMenuFactory menus(art);
  Win32MessageBox messageBox([&window] { return window.hwnd(); });
  // Transfers complete on the window's thread, through its message queue.
  WinHttpTransferFactory http(windowThread.poster());
  // Work off the window's thread completes on it the same way.
  ThreadBackgroundWork background(windowThread.poster());
  if (transfer.timeout) http.setLongestTimeout(*transfer.timeout);
  SystemServices system = makeSystemServices();
  MsXmlReader xml;
  WinFileSystem fileSystem;
  frmVovEredi* formForActivation = nullptr;
  Win32SingleInstance singleInstance(frmVovEredi::kAppTitle, [&formForActivation] {
    if (formForActivation) formForActivation->activate();
  });

  const Platform platform{window,
                          window,
                          timers,
                          tray,
                          menus,
                          messageBox,
                          http,
                          *system.internetSettings,
                          xml,
                          fileSystem,
                          *system.shell,
                          *system.userName,
                          singleInstance,
                          *system.clock,
                          *system.program,
                          background};
  frmVovEredi form(platform, BuildSettings{configUrl, build::kSiteCaption, build::kVersionMajor,
                                           build::kVersionMinor, build::kVersionRevision});
  window.setEvents(&form);
  formForActivation = &form;
  // A program without a console has nowhere else to say it.
  const UncaughtReportScope uncaught([&form](const std::string& where, const std::string& what) {
    form.reportUncaught(where, what);
  });
  if (onWindow) onWindow(window);

  // The start-up sequence runs inside the message loop, so that its message
  // boxes and the unload it may ask for behave as in any later handler.
  windowThread.post([&form] { form.Form_Load(); });
  MSG message{};
  BOOL got = 0;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  const int rc = got == 0 ? static_cast<int>(message.wParam) : 1;
  window.setEvents(nullptr);
  formForActivation = nullptr;
  // Without its configuration the gadget could not run: a failure to whoever
  // started it, such as the logon's Run key.
  return form.configurationUnread() ? 1 : rc;
}

}  // namespace mw::win32
