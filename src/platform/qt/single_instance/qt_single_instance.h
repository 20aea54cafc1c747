#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "platform/single_instance.h"

class QLocalServer;
class QLockFile;

namespace mw {

// One instance of the program per user. The first process to ask claims a
// lock file in the user's runtime (else temporary) folder and listens on a
// local socket named after the application title and the user; a later
// process finds the lock held and asks the first, over that socket, to come
// to the front.
class QtSingleInstance final : public SingleInstance {
 public:
  // onActivate runs in the claiming process, on its GUI thread, whenever a
  // later instance asks it to come to the front.
  QtSingleInstance(std::string appTitle, std::function<void()> onActivate);
  ~QtSingleInstance() override;

  // True when another process holds the instance. Once this process holds
  // it, every later call answers false.
  bool previousInstanceRunning() override;
  // Sends the request without waiting for an answer; raises mw::Failure when
  // no instance of that title listens.
  void activate(const std::string& title) override;

  // The local socket's name for an application title, for this user.
  static QString serverName(const std::string& title);
  // The lock file's path for an application title, for this user.
  static QString lockPath(const std::string& title);

 private:
  std::string title_;
  std::function<void()> onActivate_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace mw
