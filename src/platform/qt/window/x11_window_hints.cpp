/*
 * Talks to the X server over Qt's own xcb connection to do what Qt's window flags leave open: hide
 * the window from the taskbar, find its place and pass the focus on. The public functions at the
 * end first make sure that Qt runs on xcb, then pass the native window id to the helpers. Queries
 * wait for the server's reply, and a reply that fails to come turns into an empty or false result.
 */
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/qt/window/window_hints.h"

namespace mw::window_hints {

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
  // The 0 means that the atom is created if no client has used the name yet, so XCB_ATOM_NONE
  // comes back only when the request itself fails.
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  // xcb replies are allocated with malloc and belong to the caller, here and in the other helpers.
  std::free(reply);
  return atom;
}

// Adds _NET_WM_STATE_SKIP_TASKBAR to a window that is about to be mapped; Qt
// merges its own states with those already there when it maps the window.
void skipTaskbarOnX11(WId window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection() || window == 0) return;
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window);
  const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
  const xcb_atom_t skip = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
  if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
  bool present = false;
  // The length counts 32-bit units, so this reads up to 1024 atoms. The first 0 leaves the
  // property in place after reading.
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024);
  if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    // The length is in bytes: 12 bytes are 3 atoms. A window without the property gives 0, and the
    // loop does not run.
    const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) present = present || atoms[i] == skip;
    std::free(reply);
  }
  if (!present) {
    // Appending keeps the states already set; the check above keeps a repeated call before the
    // next map from adding the atom twice.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skip);
    xcb_flush(connection);
  }
}

// Where the window is on the screen, in the X server's own words.
std::optional<QPoint> positionOnX11(WId window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection() || window == 0) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window);
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
  if (!geometry) return std::nullopt;
  // The root comes from the window's own geometry, so the translation is made against the screen
  // it is really on.
  const xcb_window_t root = geometry->root;
  std::free(geometry);
  // Translates the window's own origin (0, 0) to root coordinates. The geometry's x and y would
  // not do, being relative to the parent, which is often a frame of the window manager.
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
  if (!at) return std::nullopt;
  const QPoint position(at->dst_x, at->dst_y);
  std::free(at);
  return position;
}

// The atoms of a window's 32-bit list property (window ids or atoms).
std::vector<std::uint32_t> listProperty(xcb_connection_t* connection, xcb_window_t window,
                                        xcb_atom_t property, xcb_atom_t type) {
  std::vector<std::uint32_t> values;
  // Reads at most 4096 values. A property that is absent or of another type yields no data, so the
  // result is empty, as it is after an error.
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(connection, 0, window, property, type, 0, 4096);
  if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    values.assign(data, data + count);
    std::free(reply);
  }
  return values;
}

bool contains(const std::vector<std::uint32_t>& values, xcb_atom_t atom) {
  // Guards against an atom that could not be interned: it matches nothing, whatever the list
  // holds.
  return atom != XCB_ATOM_NONE && std::find(values.begin(), values.end(), atom) != values.end();
}

// Asks the window manager to activate the topmost application window other
// than ours, as a pager would.
bool activatePreviousOnX11(WId own) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection() || own == 0) return false;
  xcb_connection_t* connection = x11->connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen) return false;
  const xcb_window_t root = screen->root;
  const xcb_atom_t stacking = internAtom(connection, "_NET_CLIENT_LIST_STACKING");
  const xcb_atom_t active = internAtom(connection, "_NET_ACTIVE_WINDOW");
  const xcb_atom_t type = internAtom(connection, "_NET_WM_WINDOW_TYPE");
  const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
  const xcb_atom_t hidden = internAtom(connection, "_NET_WM_STATE_HIDDEN");
  const xcb_atom_t skipped[] = {internAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK"),
                                internAtom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP")};
  // Only these two are indispensable. Without one of the others, its test merely stops excluding
  // windows.
  if (stacking == XCB_ATOM_NONE || active == XCB_ATOM_NONE) return false;
  const std::vector<std::uint32_t> windows =
      listProperty(connection, root, stacking, XCB_ATOM_WINDOW);
  // Bottom to top: the last that qualifies is the topmost.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    // With a stack of A, B, own window and dock, bottom to top, the dock fails on its type, the
    // own window on its id, and B is chosen unless it is hidden; then A gets its turn.
    const xcb_window_t candidate = *it;
    if (candidate == static_cast<xcb_window_t>(own)) continue;
    // A window that declares no type gives an empty list and stays a candidate.
    const auto types = listProperty(connection, candidate, type, XCB_ATOM_ATOM);
    if (contains(types, skipped[0]) || contains(types, skipped[1])) continue;
    if (contains(listProperty(connection, candidate, state, XCB_ATOM_ATOM), hidden)) continue;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = candidate;
    message.type = active;
    message.data.data32[0] = 2;  // from a pager: honoured without a timestamp check
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with the substructure masks because the window manager listens there; the
    // candidate is named only inside the message.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    // Means that the request went out, not that the window manager has acted on it.
    return true;
  }
  return false;
}

xcb_connection_t* x11Connection() {
  // Tested by name first, so that on other platforms each public function falls back to doing
  // nothing.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

}  // namespace

void skipTaskbar(const QWidget& window) {
  // internalWinId, unlike winId, does not create a native window as a side effect. It gives 0
  // while there is none, which the helpers turn away.
  if (x11Connection()) skipTaskbarOnX11(window.internalWinId());
}

std::optional<QPoint> positionOnScreen(const QWidget& window) {
  if (!x11Connection()) return std::nullopt;
  return positionOnX11(window.internalWinId());
}

bool activatePreviousWindow(const QWidget& window) {
  return x11Connection() && activatePreviousOnX11(window.internalWinId());
}

}  // namespace mw::window_hints
