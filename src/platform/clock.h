#pragma once

#include "platform/noncopyable.h"

namespace mw {

struct LocalDateTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class Clock : public Interface {
 public:
  virtual LocalDateTime now() const = 0;
};

}  // namespace mw
