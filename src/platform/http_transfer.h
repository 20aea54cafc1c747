#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/failure.h"
#include "platform/noncopyable.h"

namespace mw {

// How one fetch ended: the body, or why there is none.
struct FetchResult {
  bool ok = false;
  std::string body;     // when ok
  std::string failure;  // the description, when not ok
};

// A transfer carries the fetches of one owner (the start-up sequence, the
// feed cycle), one at a time. A fetch runs off the window's thread; the
// window never waits for it. Only the owner's own calls cancel its fetch:
// another owner's fetches go through another transfer and never touch it.
class HttpTransfer : public Interface {
 public:
  using Completion = std::function<void(FetchResult)>;

  static constexpr std::int32_t kDirect = 1;
  static constexpr std::int32_t kNamedProxy = 2;

  // How long a fetch may take in all before it fails as timed out. A quote
  // that waits longer than this must not keep looking live; a document of
  // the start-up may take as long as a slow network at logon needs.
  static constexpr std::chrono::milliseconds kFeedTimeout{15'000};
  static constexpr std::chrono::milliseconds kDocumentTimeout{60'000};

  // What every binding holds a server to, so that a broken or hostile one
  // can neither exhaust memory nor lead a fetch elsewhere: redirects
  // followed (over http and https only), and the size of a response's
  // headers and of its body. A body is taken as the server sends it: none
  // is asked for in another encoding, and one that comes encoded anyway, or
  // with a Content-Length that is no number of bytes, is a failure.
  static constexpr int kMaxRedirects = 5;
  static constexpr std::size_t kMaxHeaderBytes = 64u * 1024u;
  static constexpr std::size_t kMaxBody = 8u * 1024u * 1024u;

  // 1: direct; 2: through the proxy named by setProxy. For the next fetch.
  virtual void setAccessType(std::int32_t accessType) = 0;
  // Host, ":" and port.
  virtual void setProxy(const std::string& proxy) = 0;
  // Starts fetching the address. `done` runs once, on the window's thread,
  // when the fetch ends, unless the fetch is cancelled or the transfer is
  // destroyed first, even when the completion is already on its way to the
  // window's thread; a fake may run it before this returns. A status of 400
  // or above is a failure. A fetch started while this transfer's previous
  // one is in flight cancels that one. Raises mw::Failure when the fetch
  // cannot start at all.
  virtual void OpenURL(const std::string& url, Completion done) = 0;
  // Drops this transfer's fetch in flight, if any: its `done` never runs.
  // Never waits for the network.
  virtual void cancel() noexcept = 0;

 protected:
  // The access type for setAccessType to keep; mw::Failure for any other.
  static std::int32_t checkedAccessType(std::int32_t accessType) {
    if (accessType != kDirect && accessType != kNamedProxy) {
      throw Failure("Invalid access type " + std::to_string(accessType));
    }
    return accessType;
  }
};

class HttpTransferFactory : public Interface {
 public:
  // A transfer of the caller's own, whose fetches fail once they have taken
  // `timeout`. It must not outlive the factory.
  virtual std::unique_ptr<HttpTransfer> createTransfer(std::chrono::milliseconds timeout) = 0;
};

}  // namespace mw
