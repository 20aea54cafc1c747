// Placeholder until this part lands; replaced by its implementation.
#include "support/shell_open.h"
namespace mw {
bool ShellOpen::ShellOpenDocument(const std::string&, std::int32_t, const std::string&, const std::string&, const std::string&, WindowHandle) noexcept { return false; }
ShellFailure ShellOpen::failureFor(std::int32_t, const std::string&) { return {}; }
bool isWebAddress(const std::string&) { return false; }
std::string addressScheme(const std::string&) { return {}; }
}  // namespace mw
