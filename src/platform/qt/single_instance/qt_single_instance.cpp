#include "platform/qt/single_instance/qt_single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include "platform/failure.h"
#include "platform/qt/single_instance/instance_names.h"

namespace mw {

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");

}  // namespace

QtSingleInstance::QtSingleInstance(std::string appTitle, std::function<void()> onActivate)
    : title_(std::move(appTitle)), onActivate_(std::move(onActivate)) {}

QtSingleInstance::~QtSingleInstance() = default;

QString QtSingleInstance::serverName(const std::string& title) { return instanceName(title); }

QString QtSingleInstance::lockPath(const std::string& title) { return instanceLockPath(title); }

bool QtSingleInstance::previousInstanceRunning() {
  if (lock_) return false;  // this process holds the instance
  auto lock = std::make_unique<QLockFile>(lockPath(title_));
  // Only a dead owner makes the lock stale, never its age: the gadget runs
  // for days.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) return true;
  lock_ = std::move(lock);

  const QString name = serverName(title_);
  // The lock is ours, so a socket left under this name is a dead one's.
  QLocalServer::removeServer(name);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      auto readRequest = [this, socket] {
        if (socket->readAll().contains(kActivate.trimmed()) && onActivate_) onActivate_();
      };
      QObject::connect(socket, &QLocalSocket::readyRead, socket, readRequest);
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      if (socket->bytesAvailable() > 0) readRequest();
    }
  });
  if (!server_->listen(name)) {
    // Still the only instance; a later one just cannot bring this one up.
    qWarning("single instance: %s", qPrintable(server_->errorString()));
  }
  return false;
}

void QtSingleInstance::activate(const std::string& title) {
  QLocalSocket socket;
  socket.connectToServer(serverName(title));
  if (!socket.waitForConnected(2000)) {
    throw Failure("No running instance titled " + title +
                  " answers: " + socket.errorString().toStdString());
  }
  socket.write(kActivate);
  socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
}

}  // namespace mw
