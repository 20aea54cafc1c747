#include "support/shell_open.h"

#include "support/text.h"

namespace mw {

namespace {

// Application-defined error numbers start at 0x80040000; the shell's codes
// without a number of their own are reported above it, offset by 1048.
constexpr std::int32_t kGenericBase = -2147220456;

constexpr const char* kGenericMessage =
    "An error occurred occurred whilst trying to open or print the selected file.";

}  // namespace

ShellFailure ShellOpen::failureFor(std::int32_t code, const std::string& executableName) {
  ShellFailure f;
  f.source = executableName + ".GShell";
  // Wraps like the 32-bit sum it is for codes far outside the table.
  const auto generic = [code] {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(kGenericBase) + code);
  };
  switch (code) {
    case 0:
    case 8:
      f.number = 7;
      f.description = "Out of memory";
      break;
    case 2:
      f.number = 53;
      f.description = "File not found";
      break;
    case 3:
      f.number = 76;
      f.description = "Path not found";
      break;
    case 5:
      f.number = 75;
      f.description = "Path/file access error";
      break;
    case 11:
      f.number = generic();
      f.description = "The executable file is invalid or corrupt";
      break;
    case 26:
      f.number = 75;
      f.description = "A sharing violation occurred.";
      break;
    case 27:
      f.number = generic();
      f.description = "This file type does not have a valid file association.";
      break;
    case 28:
      f.number = 286;
      f.description =
          "The file could not be opened due to time out.  Please try again in a moment.";
      break;
    case 29:
      f.number = 285;
      f.description =
          "The file could not be opened because the DDE transaction failed.  Please try again "
          "in a moment.";
      break;
    case 30:
      f.number = 285;
      f.description =
          "The file could not be opened because the target application is busy.  Please try "
          "again in a moment.";
      break;
    case 31:
      f.number = generic();
      f.description = "No application is associated with this file type.";
      break;
    case 32:
      f.number = 48;
      f.description = "The specified dynamic-link library was not found.";
      break;
    default:
      f.number = generic();
      f.description = kGenericMessage;
      break;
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

std::string addressScheme(const std::string& address) {
  // A scheme is a letter followed by letters, digits, "+", "-" or ".", then ":".
  const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const std::size_t colon = address.find(':');
  if (colon == std::string::npos || colon == 0 || !isAlpha(address[0])) return {};
  std::string scheme;
  scheme.reserve(colon);
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = address[i];
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return {};
    scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return scheme;
}

bool isWebAddress(const std::string& address) {
  const std::string scheme = addressScheme(address);
  return scheme == "http" || scheme == "https";
}

}  // namespace mw
