#include "platform/qt/single_instance/unix_single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "platform/failure.h"
#include "platform/qt/single_instance/instance_names.h"

namespace mw {

namespace {

constexpr char kActivate[] = "activate";
constexpr std::size_t kRequestLimit = 256;  // a request is one short line
constexpr int kActivateTimeoutSeconds = 2;
constexpr int kBacklog = 8;
// After the system ran out of descriptors or memory: a pause before the next
// try, where a retry at once would only fail again, and again.
constexpr int kAcceptPauseMs = 1000;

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

// Whether the process at the other end of a connected socket runs as this
// user, as the kernel recorded it when that end connected or listened.
bool peerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::geteuid();
}

// Takes the lock on the file `name` in the folder: its descriptor, or -1 with
// `held` telling whether another process holds it (else the file is not to
// be used: a link, not a plain file, or another user's). A holder that ends
// removes the file before it lets go, so a lock taken on a file that is no
// longer at the name is no lock: take it again.
int claimLock(int folder, const std::string& name, bool& held) {
  held = false;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      qWarning("single instance: %s: %s", name.c_str(), std::strerror(errno));
      return -1;
    }
    struct stat file {};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != ::geteuid()) {
      qWarning("single instance: %s is not a file of this user's", name.c_str());
      ::close(fd);
      return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      held = error == EWOULDBLOCK;
      if (!held) qWarning("single instance: %s: %s", name.c_str(), std::strerror(error));
      return -1;
    }
    struct stat named {};
    if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        file.st_dev == named.st_dev && file.st_ino == named.st_ino) {
      return fd;
    }
    ::close(fd);
  }
  return -1;
}

}  // namespace

// A later instance's connection: read until its request is whole, it closes,
// or its deadline passes.
struct UnixSingleInstance::Client {
  std::unique_ptr<QSocketNotifier> notifier;
  std::unique_ptr<QTimer> deadline;
  QByteArray received;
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
    ::unlinkat(folderFd_, socketName_.c_str(), 0);
  }
  if (lockFd_ >= 0) {
    // Removed while still held, so that no later process locks a file that
    // is about to go.
    ::unlinkat(folderFd_, lockName_.c_str(), 0);
    ::close(lockFd_);
  }
  if (folderFd_ >= 0) ::close(folderFd_);
}

bool UnixSingleInstance::previousInstanceRunning() {
  if (decided_) return false;  // this process holds the instance, or none can
  const InstanceFolder folder = openInstanceFolder();
  if (folder.fd < 0) {
    qWarning("single instance: no folder of this user's own (%s): not held",
             qPrintable(folder.refused));
    decided_ = true;
    return false;
  }
  const std::string name = instanceName(title_).toStdString();
  bool held = false;
  // The kernel drops the lock of a process that ends, however it ends: no
  // stale lock outlives its holder, however long the gadget has run.
  const int lock = claimLock(folder.fd, name + ".lock", held);
  if (lock < 0) {
    ::close(folder.fd);
    if (held) return true;
    decided_ = true;  // a lock file not to be trusted stops nothing
    return false;
  }
  decided_ = true;
  folderFd_ = folder.fd;
  lockFd_ = lock;
  lockName_ = name + ".lock";
  socketName_ = name + ".socket";
  listen(folder.path);
  return false;
}

void UnixSingleInstance::listen(const QString& folder) {
  const QString path = folder + QLatin1Char('/') + QString::fromStdString(socketName_);
  sockaddr_un address{};
  if (!toAddress(path, address)) {
    qWarning("single instance: the socket's path is too long: %s", qPrintable(path));
    return;
  }
  // The lock is ours, so a socket left under this name is a dead one's.
  ::unlinkat(folderFd_, socketName_.c_str(), 0);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    qWarning("single instance: %s", std::strerror(errno));
    return;
  }
  // The folder is the user's alone; the socket is closed to others as well.
  if (::bind(fd, asSockaddr(address), sizeof address) != 0 ||
      ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, kBacklog) != 0) {
    // Still the only instance; a later one just cannot bring this one up.
    qWarning("single instance: %s: %s", address.sun_path, std::strerror(errno));
    ::close(fd);
    ::unlinkat(folderFd_, socketName_.c_str(), 0);
    return;
  }
  serverFd_ = fd;
  serverNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(serverNotifier_.get(), &QSocketNotifier::activated, serverNotifier_.get(),
                   [this] { acceptClients(); });
  resumeAccepting_ = std::make_unique<QTimer>();
  resumeAccepting_->setSingleShot(true);
  QObject::connect(resumeAccepting_.get(), &QTimer::timeout, resumeAccepting_.get(), [this] {
    if (clients_.size() < kMaxClients) serverNotifier_->setEnabled(true);
  });
}

void UnixSingleInstance::acceptClients() {
  // A few at a time, so that a flood of connections never holds up the
  // window's thread: the notifier fires again while more wait.
  for (int taken = 0; taken < kBacklog && clients_.size() < kMaxClients; ++taken) {
    const int fd = ::accept4(serverFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors or memory, the connection stays in the backlog and
      // the socket stays readable: without a pause, this would spin.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        pauseAccepting(kAcceptPauseMs);
      }
      return;  // none left
    }
    if (!peerIsThisUser(fd)) {
      ::close(fd);
      continue;
    }
    auto client = std::make_unique<Client>();
    client->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(client->notifier.get(), &QSocketNotifier::activated, client->notifier.get(),
                     [this, fd] { readClient(fd); });
    client->deadline = std::make_unique<QTimer>();
    client->deadline->setSingleShot(true);
    QObject::connect(client->deadline.get(), &QTimer::timeout, client->deadline.get(),
                     [this, fd] { dropClient(fd); });
    client->deadline->start(kRequestDeadlineMs);
    clients_[fd] = std::move(client);
  }
  // The rest wait in the backlog until a client goes.
  if (clients_.size() >= kMaxClients) serverNotifier_->setEnabled(false);
}

void UnixSingleInstance::pauseAccepting(int ms) {
  serverNotifier_->setEnabled(false);
  resumeAccepting_->start(ms);
}

void UnixSingleInstance::readClient(int fd) {
  const auto found = clients_.find(fd);
  if (found == clients_.end()) return;
  QByteArray& received = found->second->received;
  char buffer[kRequestLimit];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      received.append(buffer, static_cast<qsizetype>(n));
      if (received.contains('\n') || received.size() >= static_cast<qsizetype>(kRequestLimit)) {
        break;  // the request is whole, or as long as one may be
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // more to come
    break;  // closed by the other side, or broken: what came is all there is
  }
  const qsizetype end = received.indexOf('\n');
  const bool activate = (end < 0 ? received : received.left(end)) == kActivate;
  dropClient(fd);
  if (activate && onActivate_) onActivate_();
}

void UnixSingleInstance::dropClient(int fd) {
  const auto found = clients_.find(fd);
  if (found == clients_.end()) return;
  // Called from the notifier's or the timer's own signal: they go once the
  // signal returns.
  QSocketNotifier* notifier = found->second->notifier.release();
  notifier->setEnabled(false);
  notifier->deleteLater();
  QTimer* deadline = found->second->deadline.release();
  deadline->stop();
  deadline->deleteLater();
  clients_.erase(found);
  ::close(fd);
  if (!resumeAccepting_->isActive()) serverNotifier_->setEnabled(true);
}

void UnixSingleInstance::activate(const std::string& title) {
  const auto refuse = [&](const std::string& why) {
    return Failure("No running instance titled " + title + " answers: " + why);
  };
  const InstanceFolder folder = openInstanceFolder();
  if (folder.fd < 0) throw refuse(folder.refused.toStdString());
  ::close(folder.fd);
  const QString path =
      folder.path + QLatin1Char('/') + instanceName(title) + QStringLiteral(".socket");
  sockaddr_un address{};
  if (!toAddress(path, address)) throw refuse("the socket's path is too long");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw refuse(errorText(errno));
  // Bounds both the connection (a full backlog) and the write.
  const timeval timeout{kActivateTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  if (::connect(fd, asSockaddr(address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    throw refuse(errorText(error));
  }
  if (!peerIsThisUser(fd)) {
    ::close(fd);
    throw refuse("the socket is another user's");
  }
  static constexpr char kRequest[] = "activate\n";
  // The running one reads the request whole once it has its line.
  (void)!::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
  ::close(fd);
}

}  // namespace mw
