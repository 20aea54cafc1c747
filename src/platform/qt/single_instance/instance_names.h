#pragma once

#include <QString>
#include <string>

namespace mw {

// Where the instance of an application title is held for the current user in
// the current desktop session: a name that says whose and which desktop's it
// is, in a folder that only the user can enter.

// Title, user and desktop session as a name that is safe in a path and a
// socket name.
QString instanceName(const std::string& title);

// The desktop session, as Windows scopes an instance to the logon session: on
// X11 the display without its screen, one name for every spelling of the
// same local display (":95", "unix:95", ":95.0", "unix/:95"); a display
// reached over the network keeps its host, since an ssh forward on
// "localhost:10" is another server than a local ":10". On Wayland the
// compositor's socket.
QString desktopSession();

// The user's own folder for the instance's lock and socket, opened without
// following a link: the session's runtime folder ($XDG_RUNTIME_DIR); else
// "zelora-marketwatch" in the user's cache folder ($XDG_CACHE_HOME, else
// ~/.cache), which another user cannot make first; else, the last resort,
// "zelora-marketwatch-UID" in the temporary folder. The last two are made
// for the user alone where missing. A folder is taken only when it is a
// folder, not a link, is the user's, and no one else may enter it;
// otherwise the next one is tried.
struct InstanceFolder {
  int fd = -1;      // open with O_DIRECTORY | O_NOFOLLOW, close-on-exec; -1: none
  QString path;     // for the socket's address
  QString refused;  // why no folder could be taken
};
InstanceFolder openInstanceFolder();

}  // namespace mw
