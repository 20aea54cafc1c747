#pragma once

#include <string>

#include "platform/noncopyable.h"

namespace mw {

// Where the program lives and where the current user may write.
class ProgramInfo : public Interface {
 public:
  virtual std::string executableFolder() const = 0;
  // File name without folder and extension.
  virtual std::string executableName() const = 0;
  // The per-user application data folder of this program (may not exist yet).
  virtual std::string userDataFolder() const = 0;
  virtual bool folderWritable(const std::string& folder) const = 0;
};

}  // namespace mw
