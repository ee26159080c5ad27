// The process's own XCB connection to the display, shared by the foreign-window functions and the
// synthetic keyboard, with its interned atoms. Separate from FLTK's Xlib connection: replies of
// XCB carry errors instead of calling Xlib's handler, which would end the process.
#pragma once
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace kv {

// Opened on first need; nullptr when there is no display or the connection broke.
xcb_connection_t* XcbConnection();
// The default screen's root window (0 without a connection).
xcb_window_t XcbRoot();
// The atom of `name`, interned once; XCB_ATOM_NONE without a connection.
xcb_atom_t XcbAtom(const char* name);

// An XCB reply (or event), freed with free().
template <class T>
using TXcbReply = std::unique_ptr<T, decltype(&std::free)>;
template <class T>
TXcbReply<T> XcbReply(T* reply) {
  return TXcbReply<T>(reply, &std::free);
}

}  // namespace kv
