#include "platform/qt/single_instance/unix_single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "platform/failure.h"
#include "platform/qt/single_instance/instance_names.h"

namespace mw {

namespace {

constexpr char kActivate[] = "activate";
constexpr std::size_t kRequestLimit = 256;  // a request is one short line
constexpr int kActivateTimeoutSeconds = 2;

std::string errorText(int error) { return std::strerror(error); }

bool toAddress(const QString& path, sockaddr_un& address) {
  const QByteArray native = QFile::encodeName(path);
  address = {};
  address.sun_family = AF_UNIX;
  if (static_cast<std::size_t>(native.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
  return true;
}

const sockaddr* asSockaddr(const sockaddr_un& address) {
  return reinterpret_cast<const sockaddr*>(&address);
}

// Takes the lock on the file at path, or gives -1 when another process holds
// it. A holder that ends removes the file before it lets go, so a lock taken
// on a file that is no longer at the path is no lock: take it again.
int claimLock(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      qWarning("single instance: %s: %s", native.constData(), std::strerror(errno));
      return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return -1;
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::stat(native.constData(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      return fd;
    }
    ::close(fd);
  }
  return -1;
}

}  // namespace

// A later instance's connection, read until it closes.
struct UnixSingleInstance::Client {
  std::unique_ptr<QSocketNotifier> notifier;
  QByteArray received;
  bool answered = false;
};

UnixSingleInstance::UnixSingleInstance(std::string appTitle, std::function<void()> onActivate)
    : title_(std::move(appTitle)), onActivate_(std::move(onActivate)) {}

UnixSingleInstance::~UnixSingleInstance() {
  for (auto& [fd, client] : clients_) {
    client->notifier.reset();
    ::close(fd);
  }
  serverNotifier_.reset();
  if (serverFd_ >= 0) {
    ::close(serverFd_);
    QFile::remove(socketFile_);
  }
  if (lockFd_ >= 0) {
    // Removed while still held, so that no later process locks a file that
    // is about to go.
    QFile::remove(lockFile_);
    ::close(lockFd_);
  }
}

QString UnixSingleInstance::socketPath(const std::string& title) {
  // Where a local server of that name listens.
  return QDir(QDir::tempPath()).filePath(instanceName(title));
}

QString UnixSingleInstance::lockPath(const std::string& title) { return instanceLockPath(title); }

bool UnixSingleInstance::previousInstanceRunning() {
  if (lockFd_ >= 0) return false;  // this process holds the instance
  const QString path = lockPath(title_);
  // The kernel drops the lock of a process that ends, however it ends: no
  // stale lock outlives its holder, however long the gadget has run.
  lockFd_ = claimLock(path);
  if (lockFd_ < 0) return true;
  lockFile_ = path;
  listen();
  return false;
}

void UnixSingleInstance::listen() {
  socketFile_ = socketPath(title_);
  sockaddr_un address{};
  if (!toAddress(socketFile_, address)) {
    qWarning("single instance: the socket's path is too long: %s", qPrintable(socketFile_));
    return;
  }
  // The lock is ours, so a socket left under this name is a dead one's.
  ::unlink(address.sun_path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    qWarning("single instance: %s", std::strerror(errno));
    return;
  }
  // Only this user may ask: the socket is closed to others before anyone can
  // connect.
  if (::bind(fd, asSockaddr(address), sizeof address) != 0 ||
      ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
    // Still the only instance; a later one just cannot bring this one up.
    qWarning("single instance: %s: %s", address.sun_path, std::strerror(errno));
    ::close(fd);
    ::unlink(address.sun_path);
    return;
  }
  serverFd_ = fd;
  serverNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(serverNotifier_.get(), &QSocketNotifier::activated, serverNotifier_.get(),
                   [this] { acceptClients(); });
}

void UnixSingleInstance::acceptClients() {
  for (;;) {
    const int fd = ::accept4(serverFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // none left, or one that gave up before it was taken
    auto client = std::make_unique<Client>();
    client->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(client->notifier.get(), &QSocketNotifier::activated, client->notifier.get(),
                     [this, fd] { readClient(fd); });
    clients_[fd] = std::move(client);
  }
}

void UnixSingleInstance::readClient(int fd) {
  const auto found = clients_.find(fd);
  if (found == clients_.end()) return;
  Client& client = *found->second;
  char buffer[kRequestLimit];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      if (client.received.size() < static_cast<qsizetype>(kRequestLimit)) {
        client.received.append(buffer, static_cast<qsizetype>(n));
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n < 0 && errno == EINTR) continue;
    // Closed by the other side, or broken: what came is all there is.
    const bool activate = !client.answered && client.received.contains(kActivate);
    dropClient(fd);
    if (activate && onActivate_) onActivate_();
    return;
  }
  if (!client.answered && client.received.contains(kActivate)) {
    client.answered = true;
    if (onActivate_) onActivate_();
  }
}

void UnixSingleInstance::dropClient(int fd) {
  const auto found = clients_.find(fd);
  if (found == clients_.end()) return;
  // Called from the notifier's own signal: it goes once the signal returns.
  QSocketNotifier* notifier = found->second->notifier.release();
  notifier->setEnabled(false);
  notifier->deleteLater();
  clients_.erase(found);
  ::close(fd);
}

void UnixSingleInstance::activate(const std::string& title) {
  const QString path = socketPath(title);
  sockaddr_un address{};
  if (!toAddress(path, address)) {
    throw Failure("No running instance titled " + title +
                  " answers: the socket's path is too long");
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    throw Failure("No running instance titled " + title + " answers: " + errorText(errno));
  // Bounds both the connection (a full backlog) and the write.
  const timeval timeout{kActivateTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  if (::connect(fd, asSockaddr(address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    throw Failure("No running instance titled " + title + " answers: " + errorText(error));
  }
  static constexpr char kRequest[] = "activate\n";
  // The running one reads the request whole once the connection closes.
  (void)!::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
  ::close(fd);
}

}  // namespace mw
