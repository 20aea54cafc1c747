#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/single_instance.h"

class QSocketNotifier;

namespace mw {

// One instance of the program per user, over plain Unix means so that the
// gadget needs no network library for it. The first process to ask holds an
// flock on a lock file in the user's runtime (else temporary) folder and
// listens on a Unix-domain socket named after the application title and the
// user; a later process finds the lock held and asks the first, over that
// socket, to come to the front. The names and the request are those of the
// Qt local-socket binding, so either finds the other.
class UnixSingleInstance final : public SingleInstance {
 public:
  // onActivate runs in the claiming process, on its GUI thread, whenever a
  // later instance asks it to come to the front.
  UnixSingleInstance(std::string appTitle, std::function<void()> onActivate);
  ~UnixSingleInstance() override;

  // True when another process holds the instance. Once this process holds
  // it, every later call answers false.
  bool previousInstanceRunning() override;
  // Sends the request without waiting for an answer; raises mw::Failure when
  // no instance of that title listens.
  void activate(const std::string& title) override;

  // The socket's path for an application title, for this user.
  static QString socketPath(const std::string& title);
  // The lock file's path for an application title, for this user.
  static QString lockPath(const std::string& title);

 private:
  struct Client;
  void listen();
  void acceptClients();
  void readClient(int fd);
  void dropClient(int fd);

  std::string title_;
  std::function<void()> onActivate_;
  int lockFd_ = -1;
  QString lockFile_;
  int serverFd_ = -1;
  QString socketFile_;
  std::unique_ptr<QSocketNotifier> serverNotifier_;
  std::map<int, std::unique_ptr<Client>> clients_;
};

}  // namespace mw
