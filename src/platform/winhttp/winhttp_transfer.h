#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/http_transfer.h"

namespace mw {

// The transfer component over WinHTTP. One session lives as long as the
// component (or until the access type or proxy changes), so that WinHTTP can
// keep a connection to the exchange open from one refresh to the next. Each
// fetch runs in WinHTTP's asynchronous mode, so that the window's thread never
// waits for the network; its completion is handed back through `post`, which
// runs a task on the window's thread. Access type 1 is truly direct (no proxy
// of the system's either); 2 goes through the proxy text, which WinHTTP reads
// itself ("host:port"; Wine 8 cuts a bracketed IPv6 address such as
// "[::1]:3128" at its first colon, so there it names no proxy that can be
// reached). Redirects are followed (at most 5, http and https only); a status
// of 400 or above is a failure named after the status; a body over the size
// limit is a failure, so that a broken or hostile server cannot exhaust memory.
// Certificates are checked against the system's store, as WinHTTP always does.
class WinHttpTransfer final : public HttpTransfer {
 public:
  using Post = std::function<void(std::function<void()>)>;

  static constexpr std::size_t kDefaultMaxBody = 8u * 1024u * 1024u;
  static constexpr std::chrono::milliseconds kDefaultTimeout{60'000};

  explicit WinHttpTransfer(Post post);
  // Drops the fetch in flight; waits for nothing.
  ~WinHttpTransfer() override;

  void setAccessType(std::int32_t accessType) override;
  void setProxy(const std::string& proxy) override;
  void OpenURL(const std::string& url, Completion done) override;
  void cancel() noexcept override;

  // For tests: a shorter time-out, a smaller size limit.
  void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  void setMaxBody(std::size_t bytes) { maxBody_ = bytes; }

 private:
  struct Shared;
  struct Session;
  struct Fetch;

  // The session for the access type and proxy in effect, made when first
  // needed or when either has changed.
  std::shared_ptr<Session> session();

  std::shared_ptr<Shared> shared_;
  std::shared_ptr<Session> session_;
  std::int32_t accessType_ = kDirect;
  std::string proxy_;
  std::chrono::milliseconds timeout_ = kDefaultTimeout;
  std::size_t maxBody_ = kDefaultMaxBody;
  // The fetch in flight, the fetch whose completion is awaited (0: none) and
  // what it runs; only the window's thread touches these.
  std::shared_ptr<Fetch> fetch_;
  std::uint64_t current_ = 0;
  std::uint64_t lastId_ = 0;
  Completion done_;
};

}  // namespace mw
