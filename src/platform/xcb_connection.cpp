// The shared XCB connection and its atom cache.
#include "platform/xcb_connection.h"

#include <cstring>
#include <string>
#include <unordered_map>

namespace kv {

namespace {

// Keeps one lazily opened connection together with its root window and atom cache. The accessors
// check it through XcbConnection, so a connection that breaks later gives null, 0 or
// XCB_ATOM_NONE.
struct TXcb {
  xcb_connection_t* C = nullptr;
  xcb_window_t Root = 0;
  std::unordered_map<std::string, xcb_atom_t> Atoms;
};

TXcb& Xcb() {
  static TXcb xcb = [] {
    TXcb x;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
      // xcb_connect returns an object even on failure, and it still has to be released. C stays
      // null, and the static is not initialised again.
      xcb_disconnect(c);
      return x;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    x.C = c;
    x.Root = it.data->root;
    return x;
  }();
  return xcb;
}

}  // namespace

xcb_connection_t* XcbConnection() {
  TXcb& xcb = Xcb();
  return xcb.C && !xcb_connection_has_error(xcb.C) ? xcb.C : nullptr;
}

xcb_window_t XcbRoot() { return XcbConnection() ? Xcb().Root : 0; }

xcb_atom_t XcbAtom(const char* name) {
  xcb_connection_t* c = XcbConnection();
  if (!c) return XCB_ATOM_NONE;
  auto& atoms = Xcb().Atoms;
  auto found = atoms.find(name);
  if (found != atoms.end()) return found->second;
  auto reply = XcbReply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
  // A failure is not cached, so the next call for this name asks the server again.
  if (!reply) return XCB_ATOM_NONE;
  atoms.emplace(name, reply->atom);
  return reply->atom;
}

}  // namespace kv
