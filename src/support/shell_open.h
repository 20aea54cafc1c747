#pragma once

#include <cstdint>
#include <string>

#include "platform/shell.h"
#include "platform/window.h"

namespace mw {

// The failure report that comes with a false result of ShellOpenDocument.
struct ShellFailure {
  std::int32_t number = 0;
  std::string source;  // executable name + ".GShell"
  std::string description;
};

// Asks the shell to open a document or address with its associated program.
class ShellOpen {
 public:
  ShellOpen(Shell& shell, std::string executableName)
      : shell_(shell), executableName_(std::move(executableName)) {}

  // True when the shell accepted the request; false fills lastFailure(). Never raises.
  bool ShellOpenDocument(const std::string& file, std::int32_t showCommand,
                         const std::string& parameters, const std::string& directory,
                         const std::string& operation, WindowHandle window) noexcept;

  const ShellFailure& lastFailure() const { return failure_; }

  // The report for a shell result code from 0 to 32.
  static ShellFailure failureFor(std::int32_t code, const std::string& executableName);

 private:
  Shell& shell_;
  std::string executableName_;
  ShellFailure failure_;
};

// True for an address whose scheme is http or https, in any letter case. Only
// such addresses, which come from documents fetched over plain HTTP, may be
// handed to the shell.
bool isWebAddress(const std::string& address);

}  // namespace mw
