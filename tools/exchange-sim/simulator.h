#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "documents.h"
#include "faults.h"
#include "feed_generator.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace sim {

struct Settings {
  std::uint64_t seed = 0;
  std::string version;  // piece 0 of the version document
  std::string prompt{kDefaultPrompt};
  std::string message;
  ConfigValues config;
  std::map<Doc, Fault> faults;
  // Served over TLS: the configuration document's addresses say https, so
  // that a client never leaves the secure server for a plain one.
  bool secure = false;
  // The host name the configuration document's addresses give: a client
  // that must reach the server by another name than its address (Wine
  // through a proxy on the loopback address) is told that name.
  std::string host = "127.0.0.1";
};

// The exchange's web server: the documents, the link pages, and a control
// address through which tests switch faults and read the request log. The
// server answers on a thread pool, so all state is behind one mutex.
class Simulator {
 public:
  explicit Simulator(Settings settings);

  void install(httplib::Server& server);

  // Cuts delayed answers short so that the server can stop at once.
  void stop();

 private:
  // Gives the document's body; the feed takes a section fault, the
  // configuration its element faults.
  using BodyMaker = std::function<std::string(const Fault&)>;

  void answer(Doc doc, const httplib::Request& req, httplib::Response& res, const BodyMaker& body,
              const char* contentType);
  std::string feedBody(const std::string& currency, FaultKind shape);
  void waitOrStop(std::chrono::milliseconds delay);
  // Holds a stalled answer until the document's fault changes, the server
  // stops or the time is up.
  // Until the document's fault is no longer `kind` (or the limit).
  void waitWhile(Doc doc, FaultKind kind, std::chrono::milliseconds limit);

  void controlFault(const httplib::Request& req, httplib::Response& res);
  void controlSet(const httplib::Request& req, httplib::Response& res);

  std::mutex mutex_;
  std::condition_variable changed_;  // stopping, or a fault switched
  std::uint64_t garbageCount_ = 0;
  bool stopped_ = false;
  Settings settings_;
  FeedGenerator feed_;
  std::vector<std::string> requests_;
  // The client ends (address, port) that the logged requests came from: one
  // per connection, so a client that keeps its connection shows one.
  std::set<std::pair<std::string, int>> peers_;
};

}  // namespace sim
