#include "main/gadget_main.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "app/frm_vov_eredi.h"
#include "build_config.h"
#include "main/system_services.h"
#include "platform/callback_barrier.h"
#include "platform/curl/curl_transfer.h"
#include "platform/expat/expat_xml_reader.h"
#include "platform/qt/desktop/qt_popup_menu.h"
#include "platform/qt/desktop/qt_tray_icon.h"
#include "platform/qt/services/qt_message_box.h"
#include "platform/qt/services/qt_timer.h"
#include "platform/qt/services/qt_window_thread_post.h"
#include "platform/qt/window/gadget_widget.h"
#include "platform/stdfs/std_file_system.h"
#include "platform/threads/thread_background_work.h"

namespace mw {

int runGadget(int argc, char** argv, const std::string& configUrl,
              const std::function<void(GadgetWidget&)>& onWindow,
              const TestTransferSettings& transfer) {
  chooseWindowSystem();
  QApplication app(argc, argv);
  // The window's unload ends the program, not its hiding to the tray.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QStringLiteral("zelora-marketwatch"));

  GadgetWidget window;
  QtTimerFactory timers;
  QtTrayIcon tray(window.windowIcon(), [&window](int code) { window.deliverTrayMessage(code); });
  QtPopupMenuFactory menus;
  QtMessageBox messageBox;
  // Transfers and work off the window's thread complete on it, as queued
  // calls through the callback barrier.
  CurlTransferFactory http(postToWindowThread);
  ThreadBackgroundWork background(postToWindowThread);
  if (transfer.timeout) http.setLongestTimeout(*transfer.timeout);
  if (!transfer.certificateAuthority.empty()) {
    http.setCertificateAuthority(transfer.certificateAuthority);
  }
  SystemServices system = makeSystemServices();
  ExpatXmlReader xml;
  StdFileSystem fileSystem;
  frmVovEredi* formForActivation = nullptr;
  const std::unique_ptr<SingleInstance> singleInstance =
      makeSingleInstance(frmVovEredi::kAppTitle, [&formForActivation] {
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
                          *singleInstance,
                          *system.clock,
                          *system.program,
                          background};
  frmVovEredi form(platform, BuildSettings{configUrl, build::kSiteCaption, build::kVersionMajor,
                                           build::kVersionMinor, build::kVersionRevision});
  window.setEvents(&form);
  formForActivation = &form;
  const UncaughtReportScope uncaught([&form](const std::string& where, const std::string& what) {
    form.reportUncaught(where, what);
  });
  if (onWindow) onWindow(window);
  unloadOnTermination(&window, [&form] { form.unload(); });

  // The start-up sequence runs inside the event loop, so that its message
  // boxes and the unload it may ask for behave as in any later handler.
  QTimer::singleShot(0, &window, [&form] { form.Form_Load(); });
  const int rc = QApplication::exec();
  window.setEvents(nullptr);
  // Without its configuration the gadget could not run: a failure to whoever
  // started it, such as a session's autostart.
  return form.configurationUnread() ? 1 : rc;
}

}  // namespace mw
