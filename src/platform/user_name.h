#pragma once

#include <cstdint>

#include "platform/noncopyable.h"

namespace mw {

class UserName : public Interface {
 public:
  // Writes the logon name and a terminating zero into buffer when they fit in
  // size characters; otherwise leaves the buffer untouched and gives false.
  virtual bool GetUserName(char* buffer, std::uint32_t& size) = 0;
};

}  // namespace mw
