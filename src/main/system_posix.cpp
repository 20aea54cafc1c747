#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>
#include <cstdlib>

#include "main/system_services.h"
#include "platform/posix/posix_services.h"
#include "platform/qt/desktop/qt_shell.h"

namespace mw {

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int) {
  const char c = 1;
  (void)!write(signalPipe[1], &c, 1);
}

}  // namespace

SystemServices makeSystemServices() {
  // A file-size limit must fail the log's write, not end the program: the
  // log then drops the line.
  signal(SIGXFSZ, SIG_IGN);
  return {std::make_unique<PosixClock>(), std::make_unique<PosixUserName>(),
          std::make_unique<PosixProgramInfo>(), std::make_unique<EnvironmentInternetSettings>(),
          std::make_unique<QtShell>()};
}

// A Wayland client cannot place or move its own window, so the corner
// placement and the drag would fail: on a Wayland session with XWayland the
// gadget runs as an X11 client, unless the user named a platform.
void chooseWindowSystem() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  if (!set("QT_QPA_PLATFORM") && set("WAYLAND_DISPLAY") && set("DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
}

// SIGTERM and SIGINT end the gadget like a log-off does. The handler only
// writes to a socket; the unload runs in the event loop.
void unloadOnTermination(QObject* owner, std::function<void()> unload) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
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

}  // namespace mw
