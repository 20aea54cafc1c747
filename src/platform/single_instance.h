#pragma once

#include <string>

#include "platform/noncopyable.h"

namespace mw {

class SingleInstance : public Interface {
 public:
  // True when another instance of this program runs for this user.
  virtual bool previousInstanceRunning() = 0;
  // Asks the running instance titled so to come to the front, without waiting.
  // Raises mw::Failure when there is none to ask.
  virtual void activate(const std::string& title) = 0;
};

}  // namespace mw
