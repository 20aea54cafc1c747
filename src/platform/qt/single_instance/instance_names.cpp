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
  for (QChar& c : name) {
    if (!c.isLetterOrNumber() && c != QLatin1Char('-')) c = QLatin1Char('_');
  }
  return QStringLiteral("mw-") + name;
}

QString instanceLockPath(const std::string& title) {
  return QDir(lockFolder()).filePath(instanceName(title) + QStringLiteral(".lock"));
}

}  // namespace mw
