#pragma once

// The other process of the single-instance tests is this test program
// started again with these two options: it claims the instance for the title
// with the binding named by the kind ("qt" or "unix"), prints "ready", and
// once asked to come to the front prints "activated" and exits with 0.
namespace mw::test {

inline constexpr const char* kChildTitleOption = "--single-instance-child=";
inline constexpr const char* kChildKindOption = "--single-instance-kind=";

}  // namespace mw::test
