#include "support/shell_open.h"

#include <optional>

#include "support/text.h"

namespace mw {

namespace {

// Application-defined error numbers start at 0x80040000; the shell's codes
// without a number of their own are reported above it, offset by 1048.
constexpr std::int32_t kGenericBase = -2147220456;

// The shell's failure codes with the number and message reported for each;
// the messages are the system's own, doubled spaces included.
struct FailureRow {
  std::int32_t code;
  std::optional<std::int32_t> number;  // none: the generic number for the code
  const char* description;
};
constexpr std::nullopt_t kGeneric = std::nullopt;

constexpr FailureRow kFailures[] = {
    {0, 7, "Out of memory"},
    {2, 53, "File not found"},
    {3, 76, "Path not found"},
    {5, 75, "Path/file access error"},
    {8, 7, "Out of memory"},
    {11, kGeneric, "The executable file is invalid or corrupt"},
    {26, 75, "A sharing violation occurred."},
    {27, kGeneric, "This file type does not have a valid file association."},
    {28, 286, "The file could not be opened due to time out.  Please try again in a moment."},
    {29, 285,
     "The file could not be opened because the DDE transaction failed.  Please try again in a "
     "moment."},
    {30, 285,
     "The file could not be opened because the target application is busy.  Please try again "
     "in a moment."},
    {31, kGeneric, "No application is associated with this file type."},
    {32, 48, "The specified dynamic-link library was not found."},
};

// Every other code from 0 to 32.
constexpr const char* kGenericMessage =
    "An error occurred occurred whilst trying to open or print the selected file.";

// The row for a shell code; null for the codes without a row of their own.
constexpr const FailureRow* findFailure(std::int32_t code) {
  for (const FailureRow& row : kFailures) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

}  // namespace

ShellFailure ShellOpen::failureFor(std::int32_t code, const std::string& executableName) {
  ShellFailure f;
  f.source = executableName + ".GShell";
  // Wraps like the 32-bit sum it is for codes far outside the table.
  const auto generic = static_cast<std::int32_t>(static_cast<std::int64_t>(kGenericBase) + code);
  if (const FailureRow* row = findFailure(code)) {
    f.number = row->number.value_or(generic);
    f.description = row->description;
  } else {
    f.number = generic;
    f.description = kGenericMessage;
  }
  return f;
}

bool ShellOpen::ShellOpenDocument(const std::string& file, std::int32_t showCommand,
                                  const std::string& parameters, const std::string& directory,
                                  const std::string& operation, WindowHandle window) noexcept {
  std::int32_t result = 0;
  try {
    // Programs are started out of sight, wherever ".EXE" stands in the name.
    if (toUpperAscii(file).find(".EXE") != std::string::npos) showCommand = 0;
    if (!parameters.empty() || !directory.empty()) {
      result = shell_.ShellExecute(window, operation, file, parameters, directory, showCommand);
    } else {
      // Without parameters or directory the shell is always asked for a normal window.
      result = shell_.ShellExecute(window, operation, file, "", "", 1);
    }
  } catch (...) {
    result = 0;  // a call that cannot be made counts as the shell's code 0
  }
  if (result < 0 || result > 32) {
    failure_ = {};
    return true;
  }
  try {
    failure_ = failureFor(result, executableName_);
  } catch (...) {
    failure_ = {};
  }
  return false;
}

bool isWebAddress(const std::string& address) {
  const std::string scheme = addressScheme(address);
  return scheme == "http" || scheme == "https";
}

}  // namespace mw
