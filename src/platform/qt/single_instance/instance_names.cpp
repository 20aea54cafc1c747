#include "platform/qt/single_instance/instance_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>

namespace mw {

namespace {

QString userName() {
  QString user = qEnvironmentVariable("USER");
  if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
  // Services and some shells set neither; the home folder is the user's too.
  if (user.isEmpty()) user = QDir::home().dirName();
  return user;
}

// An X display name, "[protocol/][host]:number[.screen]", as one name per
// server: the screen left out, the number in decimal, and every way of
// naming the local server's Unix socket (no host, "unix", the protocol
// "unix" or "local") written ":number".
QString displayServer(const QString& display) {
  const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
  if (display.startsWith(QLatin1Char('/')) || colon < 0 ||
      (colon > 0 && display[colon - 1] == QLatin1Char(':'))) {
    return display;  // a socket's path, or DECnet's "host::n": as given
  }
  QString number = display.mid(colon + 1);
  const qsizetype dot = number.indexOf(QLatin1Char('.'));
  if (dot >= 0) number.truncate(dot);
  bool isNumber = false;
  const uint value = number.toUInt(&isNumber);
  if (isNumber) number = QString::number(value);
  QString host = display.left(colon).toLower();
  QString protocol;
  if (const qsizetype slash = host.indexOf(QLatin1Char('/')); slash >= 0) {
    protocol = host.left(slash);
    host = host.mid(slash + 1);
  }
  const bool local = protocol == QLatin1String("unix") || protocol == QLatin1String("local") ||
                     (protocol.isEmpty() && (host.isEmpty() || host == QLatin1String("unix")));
  return (local ? QString() : host) + QLatin1Char(':') + number;
}

// The folder at path when it is one the user alone may use, open; else -1
// and why not.
int openOwnFolder(const QString& path, QString& refused) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    refused = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return -1;
  }
  struct stat folder {};
  if (::fstat(fd, &folder) != 0 || folder.st_uid != ::geteuid() ||
      (folder.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    refused = path + QStringLiteral(": not a folder of this user's alone");
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

QString desktopSession() {
  const QString display = qEnvironmentVariable("DISPLAY");
  if (!display.isEmpty()) return displayServer(display);
  return qEnvironmentVariable("WAYLAND_DISPLAY");
}

QString instanceName(const std::string& title) {
  QString name = QString::fromStdString(title) + QLatin1Char('-') + userName();
  const QString session = desktopSession();
  if (!session.isEmpty()) name += QLatin1Char('-') + session;
  for (QChar& c : name) {
    if (!c.isLetterOrNumber() && c != QLatin1Char('-')) c = QLatin1Char('_');
  }
  return QStringLiteral("mw-") + name;
}

InstanceFolder openInstanceFolder() {
  InstanceFolder folder;
  QStringList refused;
  // The folder at path, made for the user alone first when `make` says so.
  const auto take = [&](const QString& path, bool make) {
    if (make && ::mkdir(QFile::encodeName(path).constData(), S_IRWXU) != 0 && errno != EEXIST) {
      refused << path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
      return false;
    }
    QString why;
    folder.fd = openOwnFolder(path, why);
    if (folder.fd < 0) {
      refused << why;
      return false;
    }
    folder.path = path;
    return true;
  };
  // The runtime folder is the user's own and is emptied at log-out.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (QDir::isAbsolutePath(runtime) && take(runtime, false)) return folder;
  // Without one, a folder in the user's cache folder, under the home folder,
  // where no other user can make it first.
  QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  const QString home = qEnvironmentVariable("HOME");
  if (!QDir::isAbsolutePath(cache) && QDir::isAbsolutePath(home)) {
    cache = home + QStringLiteral("/.cache");
  }
  if (QDir::isAbsolutePath(cache)) {
    // The base folder as the XDG base directories make it, for the user alone.
    (void)::mkdir(QFile::encodeName(cache).constData(), S_IRWXU);
    if (take(cache + QStringLiteral("/zelora-marketwatch"), true)) return folder;
  }
  // The last resort, the temporary folder, which anyone may write to: a
  // folder made there for the user alone, or found so, else none.
  const QString own =
      QDir(QDir::tempPath()).filePath(QStringLiteral("zelora-marketwatch-%1").arg(::geteuid()));
  if (take(own, true)) return folder;
  folder.refused = refused.join(QStringLiteral("; "));
  return folder;
}

}  // namespace mw
