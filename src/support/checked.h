#pragma once

#include <cstdint>
#include <limits>

// Arithmetic on the timers' and the geometry's signed 32-bit values that says
// when the result does not fit instead of wrapping or invoking undefined
// behaviour. Each gives false and leaves the result alone on an overflow.
namespace mw::checked {

namespace detail {
inline bool fits(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::int32_t>::max();
}
}  // namespace detail

inline bool multiply(std::int32_t a, std::int32_t b, std::int32_t& result) {
  const std::int64_t wide = std::int64_t{a} * std::int64_t{b};
  if (!detail::fits(wide)) return false;
  result = static_cast<std::int32_t>(wide);
  return true;
}

inline bool subtract(std::int32_t a, std::int32_t b, std::int32_t& result) {
  const std::int64_t wide = std::int64_t{a} - std::int64_t{b};
  if (!detail::fits(wide)) return false;
  result = static_cast<std::int32_t>(wide);
  return true;
}

}  // namespace mw::checked
