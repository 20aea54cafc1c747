#include "main/gadget_main.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>

#include "app/frm_vov_eredi.h"
#include "build_config.h"
#include "curl/curl_transfer.h"
#include "desktop/qt_popup_menu.h"
#include "desktop/qt_shell.h"
#include "desktop/qt_tray_icon.h"
#include "face/gadget_widget.h"
#include "face/qt_message_box.h"
#include "face/qt_single_instance.h"
#include "face/qt_timer.h"
#include "posix/posix_services.h"
#include "pugixml/pugi_xml_reader.h"
#include "stdfs/std_file_system.h"

namespace mw {

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int) {
  const char c = 1;
  (void)!write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the gadget like a log-off does: through the unload,
// so that the tray icon goes with it.
void unloadOnSignals(QObject* owner, std::function<void()> unload) {
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [notifier, unload] {
    char c = 0;
    (void)!read(signalPipe[0], &c, 1);
    notifier->setEnabled(false);
    unload();
  });
  struct sigaction sa {};
  sa.sa_handler = onTerminate;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

}  // namespace

int runGadget(int argc, char** argv, const std::string& configUrl,
              const std::function<void(GadgetWidget&)>& onWindow,
              std::optional<std::chrono::milliseconds> httpTimeout) {
  QApplication app(argc, argv);
  // The window's unload ends the program, not its hiding to the tray.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QStringLiteral("zelora-marketwatch"));

  GadgetWidget window;
  QtTimerFactory timers;
  QtTrayIcon tray(window.windowIcon(), [&window](int code) { window.deliverTrayMessage(code); });
  QtPopupMenuFactory menus;
  QtMessageBox messageBox;
  CurlTransfer http;
  if (httpTimeout) http.setTimeout(*httpTimeout);
  EnvironmentInternetSettings internetSettings;
  PugiXmlReader xml;
  StdFileSystem fileSystem;
  QtShell shell;
  PosixUserName userName;
  frmVovEredi* formForActivation = nullptr;
  QtSingleInstance singleInstance(frmVovEredi::kAppTitle, [&formForActivation] {
    if (formForActivation) formForActivation->activate();
  });
  PosixClock clock;
  PosixProgramInfo program;

  const Platform platform{window,     window,   timers,           tray,  menus,
                          messageBox, http,     internetSettings, xml,   fileSystem,
                          shell,      userName, singleInstance,   clock, program};
  frmVovEredi form(platform, BuildSettings{configUrl, build::kSiteCaption, build::kVersionMajor,
                                           build::kVersionMinor, build::kVersionRevision});
  window.setEvents(&form);
  formForActivation = &form;
  if (onWindow) onWindow(window);
  unloadOnSignals(&window, [&form] { form.unload(); });

  // The start-up sequence runs inside the event loop, so that its message
  // boxes and the unload it may ask for behave as in any later handler.
  QTimer::singleShot(0, &window, [&form] { form.Form_Load(); });
  const int rc = QApplication::exec();
  window.setEvents(nullptr);
  return rc;
}

}  // namespace mw
