#include "platform/qt/single_instance/instance_names.h"

#include <QDir>
#include <QStandardPaths>

namespace mw {

namespace {

QString userName() {
  QString user = qEnvironmentVariable("USER");
  if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
  // Services and some shells set neither; the home folder is the user's too.
  if (user.isEmpty()) user = QDir::home().dirName();
  return user;
}

// The user's desktop session, as Windows scopes an instance to the logon
// session: on X11 the display without its screen number, on Wayland the
// compositor's socket. A second desktop of the same user gets its own gadget.
QString desktopSession() {
  QString display = qEnvironmentVariable("DISPLAY");
  if (!display.isEmpty()) {
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = display.indexOf(QLatin1Char('.'), colon < 0 ? 0 : colon);
    if (colon >= 0 && dot > colon) display.truncate(dot);
    return display;
  }
  return qEnvironmentVariable("WAYLAND_DISPLAY");
}

QString lockFolder() {
  // The runtime folder is the user's own and is emptied at log-out; where
  // the session has none, the temporary folder serves.
  if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) return runtime;
  }
  return QDir::tempPath();
}

}  // namespace

QString instanceName(const std::string& title) {
  QString name = QString::fromStdString(title) + QLatin1Char('-') + userName();
  const QString session = desktopSession();
  if (!session.isEmpty()) name += QLatin1Char('-') + session;
  for (QChar& c : name) {
    if (!c.isLetterOrNumber() && c != QLatin1Char('-')) c = QLatin1Char('_');
  }
  return QStringLiteral("mw-") + name;
}

QString instanceLockPath(const std::string& title) {
  return QDir(lockFolder()).filePath(instanceName(title) + QStringLiteral(".lock"));
}

}  // namespace mw
