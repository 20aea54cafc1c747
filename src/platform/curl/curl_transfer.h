#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/http_transfer.h"

namespace mw {

// The transfer component over libcurl. Access type 1 is truly direct (no proxy
// from the environment either); 2 goes through the proxy text. Redirects are
// followed (at most 5, http and https only); an error status still gives its
// body; a body over the size limit is a failure, so that a broken or hostile
// server cannot exhaust memory.
class CurlTransfer final : public HttpTransfer {
 public:
  static constexpr std::size_t kDefaultMaxBody = 8u * 1024u * 1024u;
  static constexpr std::chrono::milliseconds kDefaultTimeout{60'000};

  CurlTransfer();
  ~CurlTransfer() override;

  void setAccessType(std::int32_t accessType) override;
  void setProxy(const std::string& proxy) override;
  std::string OpenURL(const std::string& url) override;

  // For tests: a shorter time-out, a smaller size limit.
  void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  void setMaxBody(std::size_t bytes) { maxBody_ = bytes; }

 private:
  void* curl_ = nullptr;
  std::int32_t accessType_ = kDirect;
  std::string proxy_;
  std::chrono::milliseconds timeout_ = kDefaultTimeout;
  std::size_t maxBody_ = kDefaultMaxBody;
};

}  // namespace mw
