#pragma once

#include <stdexcept>
#include <string>

namespace mw {

// What every platform operation and every step of the logic raises.
// The trapping operations write what() to the application log.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace mw
