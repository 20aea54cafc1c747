#pragma once

#include <cstdint>
#include <string>

#include "platform/noncopyable.h"

namespace mw {

// The transfer component through which every fetch goes.
class HttpTransfer : public Interface {
 public:
  static constexpr std::int32_t kDirect = 1;
  static constexpr std::int32_t kNamedProxy = 2;

  // 1: direct; 2: through the proxy named by setProxy.
  virtual void setAccessType(std::int32_t accessType) = 0;
  // Host, ":" and port.
  virtual void setProxy(const std::string& proxy) = 0;
  // Fetches the address and returns the body as text. Raises mw::Failure with
  // a description when no body can be had; an error status still gives its body.
  virtual std::string OpenURL(const std::string& url) = 0;
};

}  // namespace mw
