#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/http_transfer.h"

namespace mw {

// Transfers over libcurl. One worker thread of the factory's own drives
// every fetch of every transfer it made, side by side in one multi handle,
// so that the window's thread never waits for the network; completions are
// handed back through `post`, which runs a task on the window's thread.
// Access type 1 is truly direct (no proxy from the environment either); 2
// goes through the proxy text. The limits are the interface's: redirects
// followed over http and https, the size of the headers and of the body,
// no encoding asked for and none taken. A status of 400 or above is a
// failure named after the status. Certificates are checked against the
// system's store.
class CurlTransferFactory final : public HttpTransferFactory {
 public:
  using Post = std::function<void(std::function<void()>)>;

  static constexpr std::size_t kDefaultMaxBody = HttpTransfer::kMaxBody;

  explicit CurlTransferFactory(Post post);
  // Drops every fetch in flight and waits for the worker to end, which a
  // stalled server does not hold up.
  ~CurlTransferFactory() override;

  std::unique_ptr<HttpTransfer> createTransfer(std::chrono::milliseconds timeout) override;

  // For tests, before any fetch: a smaller size limit, another authority
  // than the system's to check certificates against, and a bound on every
  // transfer's time-out (a test build's server that stalls).
  void setMaxBody(std::size_t bytes);
  void setCertificateAuthority(std::string pemFile);
  void setLongestTimeout(std::chrono::milliseconds timeout);

 private:
  struct Worker;
  class Transfer;

  std::shared_ptr<Worker> worker_;
};

}  // namespace mw
