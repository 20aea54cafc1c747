#pragma once

#include <cstdint>
#include <string>

#include "platform/noncopyable.h"
#include "platform/window.h"

namespace mw {

// Opens a document or address in the program associated with it. The result
// follows the system's shell: above 32 (or negative) is success, 0 to 32 a
// failure code.
class Shell : public Interface {
 public:
  virtual std::int32_t ShellExecute(WindowHandle owner, const std::string& operation,
                                    const std::string& file, const std::string& parameters,
                                    const std::string& directory, std::int32_t showCommand) = 0;
};

}  // namespace mw
