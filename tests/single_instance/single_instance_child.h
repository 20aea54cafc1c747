#pragma once

// The other process of the single-instance tests is this test program
// started again with this option: it claims the instance for the title,
// prints "ready", and once asked to come to the front prints "activated" and
// exits with 0.
namespace mw::test {

inline constexpr const char* kChildTitleOption = "--single-instance-child=";

}  // namespace mw::test
