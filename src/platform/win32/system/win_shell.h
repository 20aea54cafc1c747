#pragma once

#include <cstdint>
#include <string>

#include "platform/shell.h"

namespace mw {

// Opens documents and addresses with ShellExecuteW. Its result is the
// system's own: 0 to 32 a failure code, passed on as it is; anything above
// 32 is success and passed on as a positive 32-bit number above 32. An empty
// operation, parameters or directory is passed as none. The calling thread
// should have COM initialised, as a Qt GUI thread on Windows has.
class WinShell final : public Shell {
 public:
  std::int32_t ShellExecute(WindowHandle owner, const std::string& operation,
                            const std::string& file, const std::string& parameters,
                            const std::string& directory, std::int32_t showCommand) override;
};

}  // namespace mw
