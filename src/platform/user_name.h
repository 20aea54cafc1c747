#pragma once

#include <cstdint>

#include "platform/noncopyable.h"

namespace mw {

// A character of the logon name, as the system counts it, takes at most
// this many bytes in UTF-8: the system counts UTF-16 units on Windows (a
// surrogate pair is two of them) and bytes elsewhere.
inline constexpr std::uint32_t kUserNameBytesPerCharacter = 3;

class UserName : public Interface {
 public:
  // Writes the logon name in UTF-8 and a terminating zero into buffer when
  // they fit in `size` characters as the system counts them, and sets size
  // to the characters used; the buffer holds size * kUserNameBytesPerCharacter
  // bytes. Otherwise leaves buffer and size untouched and gives false.
  virtual bool GetUserName(char* buffer, std::uint32_t& size) = 0;
};

}  // namespace mw
