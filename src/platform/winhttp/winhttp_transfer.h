#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/http_transfer.h"

namespace mw {

// Transfers over WinHTTP. The transfers of one factory share a WinHTTP
// session for as long as the access type and proxy stay the same, so that
// WinHTTP can keep a connection to the exchange open from one refresh to the
// next. Each fetch runs in WinHTTP's asynchronous mode, so that the window's
// thread never waits for the network; its completion is handed back through
// `post`, which runs a task on the window's thread. Dropping a fetch never
// waits either: its handles are closed on a thread of the system's pool, and
// it finishes there in the background. Access type 1 is truly direct (no
// proxy of the system's either); 2 goes through the proxy text, which WinHTTP
// reads itself ("host:port"; Wine 8 cuts a bracketed IPv6 address such as
// "[::1]:3128" at its first colon, so there it names no proxy that can be
// reached). Redirects are followed (at most 5, http and https only); a status
// of 400 or above is a failure named after the status; a body over the size
// limit is a failure, so that a broken or hostile server cannot exhaust
// memory. Certificates are checked against the system's store, as WinHTTP
// always does.
class WinHttpTransferFactory final : public HttpTransferFactory {
 public:
  using Post = std::function<void(std::function<void()>)>;

  static constexpr std::size_t kDefaultMaxBody = HttpTransfer::kMaxBody;

  explicit WinHttpTransferFactory(Post post);
  // Nothing is posted once the factory is gone; waits for nothing.
  ~WinHttpTransferFactory() override;

  std::unique_ptr<HttpTransfer> createTransfer(std::chrono::milliseconds timeout) override;

  // For tests, before any fetch: a smaller size limit, and a bound on every
  // transfer's time-out (a test build's server that stalls).
  void setMaxBody(std::size_t bytes);
  void setLongestTimeout(std::chrono::milliseconds timeout);

 private:
  struct Shared;
  struct Session;
  struct Fetch;
  class Transfer;

  std::shared_ptr<Shared> shared_;
};

}  // namespace mw
