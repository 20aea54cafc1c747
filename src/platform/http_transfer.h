#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/noncopyable.h"

namespace mw {

// How one fetch ended: the body, or why there is none.
struct FetchResult {
  bool ok = false;
  std::string body;     // when ok
  std::string failure;  // the description, when not ok
};

// The transfer component through which every fetch goes. A fetch runs off the
// window's thread; the window never waits for it.
class HttpTransfer : public Interface {
 public:
  using Completion = std::function<void(FetchResult)>;

  static constexpr std::int32_t kDirect = 1;
  static constexpr std::int32_t kNamedProxy = 2;

  // 1: direct; 2: through the proxy named by setProxy. For the next fetch.
  virtual void setAccessType(std::int32_t accessType) = 0;
  // Host, ":" and port.
  virtual void setProxy(const std::string& proxy) = 0;
  // Starts fetching the address. `done` runs once, on the window's thread,
  // when the fetch ends, unless the fetch is cancelled first; a fake may run
  // it before this returns. A status of 400 or above is a failure. A fetch
  // started while another is in flight cancels that one. Raises mw::Failure
  // when the fetch cannot start at all.
  virtual void OpenURL(const std::string& url, Completion done) = 0;
  // Drops the fetch in flight, if any: its `done` never runs.
  virtual void cancel() noexcept = 0;
};

}  // namespace mw
