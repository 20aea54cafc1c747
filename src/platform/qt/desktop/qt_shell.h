#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "platform/shell.h"

namespace mw {

// Hands documents and addresses to the desktop's opener ("xdg-open", found
// on PATH at every call), started detached so that the gadget never waits
// for the browser. Results follow the system's shell codes:
//   42  handed over;
//    2  a local file that does not exist (a relative path names nothing
//       unless a directory is given);
//    3  a directory that does not exist;
//   31  no opener on PATH, an opener that cannot be started, or an
//       operation other than "open".
// The parameters and the show command mean nothing to the opener and are
// not passed on; the owner window neither.
class QtShell final : public Shell {
 public:
  static constexpr std::int32_t kHandedOver = 42;

  explicit QtShell(QString openerName = QStringLiteral("xdg-open"));

  std::int32_t ShellExecute(WindowHandle owner, const std::string& operation,
                            const std::string& file, const std::string& parameters,
                            const std::string& directory, std::int32_t showCommand) override;

 private:
  QString openerName_;
};

}  // namespace mw
