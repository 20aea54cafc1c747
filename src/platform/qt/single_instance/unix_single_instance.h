#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/single_instance.h"

class QSocketNotifier;
class QTimer;

namespace mw {

// One instance of the program per user and desktop session, over plain Unix
// means so that the gadget needs no network library for it. The first
// process to ask holds an flock on a lock file in the user's own folder
// (instance_names.h) and listens on a Unix-domain socket beside it; a later
// process finds the lock held and asks the first, over that socket, to come
// to the front.
//
// Nothing another user owns is trusted: neither a folder, a lock file nor a
// socket that is not this user's, nor a connection from another user (their
// credentials are asked of the kernel). When no folder of the user's own can
// be had, the instance is not held at all: the gadget runs, rather than
// another user stopping it.
class UnixSingleInstance final : public SingleInstance {
 public:
  // At most this many later instances are heard at once, each for at most
  // kRequestDeadlineMs; more wait in the socket's backlog.
  static constexpr std::size_t kMaxClients = 4;
  static constexpr int kRequestDeadlineMs = 2000;

  // onActivate runs in the claiming process, on its GUI thread, whenever a
  // later instance asks it to come to the front.
  UnixSingleInstance(std::string appTitle, std::function<void()> onActivate);
  ~UnixSingleInstance() override;

  // True when another process holds the instance. Once this process holds
  // it (or has found that it cannot be held), every later call answers false.
  bool previousInstanceRunning() override;
  // Sends the request without waiting for an answer; raises mw::Failure when
  // no instance of that title listens, or one that is not this user's.
  void activate(const std::string& title) override;

 private:
  struct Client;
  void listen(const QString& folder);
  void acceptClients();
  void readClient(int fd);
  void dropClient(int fd);
  void pauseAccepting(int ms);

  std::string title_;
  std::function<void()> onActivate_;
  bool decided_ = false;
  int folderFd_ = -1;
  int lockFd_ = -1;
  std::string lockName_;
  int serverFd_ = -1;
  std::string socketName_;
  std::unique_ptr<QSocketNotifier> serverNotifier_;
  std::unique_ptr<QTimer> resumeAccepting_;
  std::map<int, std::unique_ptr<Client>> clients_;
};

}  // namespace mw
