#pragma once

#include <QString>
#include <string>

namespace mw {

// The names under which the instance of an application title is held for the
// current user in the current desktop session, shared by the single-instance bindings so that each
// finds the other.

// Title, user and desktop session as a name that is safe in a path and a
// socket name.
QString instanceName(const std::string& title);
// The lock file's path: in the user's runtime folder, else the temporary one.
QString instanceLockPath(const std::string& title);

}  // namespace mw
