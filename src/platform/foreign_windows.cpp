// Other programs' windows over XCB: every request is checked through its reply, so a window that
// is gone gives an empty answer and never an error handler's exit.
#include "platform/foreign_windows.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/text_encoding.h"
#include "platform/xcb_connection.h"

namespace kv::xwin {

namespace {

// The connection and root of one call; C is nullptr without a display.
struct TConnection {
  xcb_connection_t* C;
  xcb_window_t Root;
};

// Every call refills the same static object, so a pointer taken earlier stays valid when a public
// function calls another one, as Activate does with Exists and Iconic. Callers must test for
// nullptr before using it.
TConnection* Connection() {
  static TConnection conn;
  conn = {XcbConnection(), XcbRoot()};
  return conn.C ? &conn : nullptr;
}

xcb_atom_t Atom(TConnection&, const char* name) { return XcbAtom(name); }

// Puts a reply into its owning type at once, so each early return below releases it. A failed
// request comes as a null reply, which callers test like a pointer.
template <class T>
TXcbReply<T> Reply(T* reply) {
  return XcbReply(reply);
}

// The bytes of a property of any format; nothing when the window is gone or lacks it.
std::optional<std::string> Property(TConnection& conn, xcb_window_t window, xcb_atom_t property,
                                    xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY) {
  // The length is counted in 32-bit units, so at most 65536 * 4 = 262144 bytes are fetched and a
  // longer value is cut there. The nullptr drops the error details: a vanished window shows as a
  // null reply.
  auto reply = Reply(xcb_get_property_reply(
      conn.C, xcb_get_property(conn.C, 0, window, property, type, 0, 1 << 16), nullptr));
  // Type NONE means the window lacks the property. A property of another type than the one asked
  // for comes back with its real type and no bytes, so the result is then an empty string, not
  // nullopt.
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  const char* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return std::string(data, xcb_get_property_value_length(reply.get()));  // in bytes
}

// The property as 32-bit values, without a check of its format. Bytes that do not fill a value are
// dropped: 10 bytes give 2 values. A gone window, a missing property and an empty one all give an
// empty vector.
std::vector<uint32_t> Property32(TConnection& conn, xcb_window_t window, xcb_atom_t property) {
  std::optional<std::string> bytes = Property(conn, window, property);
  std::vector<uint32_t> values(bytes ? bytes->size() / 4 : 0);
  // An empty vector may mean that `bytes` holds nothing, so it must not be dereferenced then.
  if (!values.empty()) std::memcpy(values.data(), bytes->data(), values.size() * 4);
  return values;
}

bool Holds(const std::vector<uint32_t>& values, uint32_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// True when a window manager of the EWMH kind runs.
bool ManagerRuns(TConnection& conn) {
  return !Property32(conn, conn.Root, Atom(conn, "_NET_SUPPORTING_WM_CHECK")).empty();
}

bool TakesProtocol(TConnection& conn, xcb_window_t window, const char* protocol) {
  return Holds(Property32(conn, window, Atom(conn, "WM_PROTOCOLS")), Atom(conn, protocol));
}

// `target` receives the event, while `about` is the window named inside it; they differ for
// messages sent to the root. The event has room for five values and `data` is not checked against
// that; values not given stay zero.
void SendClientMessage(TConnection& conn, xcb_window_t target, xcb_window_t about, xcb_atom_t type,
                       std::initializer_list<uint32_t> data, uint32_t mask) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = about;
  event.type = type;
  size_t i = 0;
  for (uint32_t v : data) event.data.data32[i++] = v;
  // With an empty mask the server delivers the event to the client that created `target`;
  // otherwise to the clients that selected one of the mask's events on it.
  xcb_send_event(conn.C, 0, target, mask, reinterpret_cast<const char*>(&event));
  xcb_flush(conn.C);
}

// A message to the window manager about `window` (EWMH root messages).
void SendToManager(TConnection& conn, xcb_window_t window, const char* type, std::initializer_list<uint32_t> data) {
  // Window managers listen on the root for these substructure events, so the message goes there
  // and carries the window it concerns in its own field.
  SendClientMessage(conn, conn.Root, window, Atom(conn, type), data,
                    XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

std::optional<xcb_get_window_attributes_reply_t> Attributes(TConnection& conn, xcb_window_t window) {
  auto reply = Reply(xcb_get_window_attributes_reply(conn.C, xcb_get_window_attributes(conn.C, window), nullptr));
  if (!reply) return std::nullopt;
  return *reply;
}

std::string HostName() {
  char name[256] = {};
  // One byte is held back because gethostname need not terminate a name it cuts; the zeroed buffer
  // then still ends the string. A failure gives "".
  gethostname(name, sizeof name - 1);
  return name;
}

// Waits up to `ms` for the connection to have something to read; false on time-out.
bool WaitReadable(TConnection& conn, int ms) {
  // This sees only bytes waiting on the socket. Events that xcb has already read into its queue do
  // not count, so the queue must be drained before waiting. A negative time would make poll wait
  // forever, hence the clamp to 0.
  pollfd fd{xcb_get_file_descriptor(conn.C), POLLIN, 0};
  return poll(&fd, 1, std::max(ms, 0)) > 0;
}

}  // namespace

bool Available() { return Connection() != nullptr; }

std::vector<TWindowId> TopLevelWindows() {
  TConnection* conn = Connection();
  if (!conn) return {};
  std::vector<uint32_t> stacking = Property32(*conn, conn->Root, Atom(*conn, "_NET_CLIENT_LIST_STACKING"));
  // The root's id is not 0, so Children does not come back here and the two functions cannot call
  // each other endlessly.
  if (stacking.empty()) return Children(conn->Root);
  // The manager keeps this list from the bottom of the stack up.
  std::reverse(stacking.begin(), stacking.end());
  return stacking;
}

std::vector<TWindowId> Children(TWindowId parent) {
  TConnection* conn = Connection();
  if (!conn) return {};
  if (parent == 0) return TopLevelWindows();
  auto tree = Reply(xcb_query_tree_reply(conn->C, xcb_query_tree(conn->C, parent), nullptr));
  if (!tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  // The server lists children bottom first, so A, B, C becomes C, B, A. The array lies inside the
  // reply and must be copied before `tree` is released.
  return std::vector<TWindowId>(std::make_reverse_iterator(children + xcb_query_tree_children_length(tree.get())),
                                std::make_reverse_iterator(children));
}

// Walks depth first, with one request per window found: A with child A1, then B, gives A, A1, B. A
// window that vanishes during the walk stays in the list but adds nothing below it.
std::vector<TWindowId> Descendants(TWindowId parent) {
  std::vector<TWindowId> out;
  for (TWindowId child : Children(parent)) {
    out.push_back(child);
    std::vector<TWindowId> below = Descendants(child);
    out.insert(out.end(), below.begin(), below.end());
  }
  return out;
}

bool Exists(TWindowId window) {
  TConnection* conn = Connection();
  return conn && window != 0 && Attributes(*conn, window).has_value();
}

std::optional<std::string> ClassName(TWindowId window) {
  TConnection* conn = Connection();
  if (!conn || window == 0) return std::nullopt;
  std::optional<std::string> wmClass = Property(*conn, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
  if (!wmClass) return std::nullopt;
  // "instance\0class\0": the class is the second string, the instance when there is only one.
  std::string instance = wmClass->c_str();
  // For "xterm\0XTerm\0" (12 bytes) the instance has 5 characters, so the class starts at 6. With
  // "xterm\0" alone, 6 is already the size and the instance is returned.
  size_t second = instance.size() + 1;
  if (second >= wmClass->size()) return instance;
  return std::string(wmClass->c_str() + second);
}

std::string Title(TWindowId window) {
  TConnection* conn = Connection();
  if (!conn || window == 0) return "";
  if (auto utf8 = Property(*conn, window, Atom(*conn, "_NET_WM_NAME"), Atom(*conn, "UTF8_STRING")))
    return Utf8ToCp1252(*utf8);
  // A STRING property is Latin-1, whose printable characters have the same codes in Windows-1252,
  // so it needs no conversion.
  return Property(*conn, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING).value_or("");
}

uint32_t ProcessId(TWindowId window) {
  TConnection* conn = Connection();
  if (!conn || window == 0) return 0;
  std::vector<uint32_t> pid = Property32(*conn, window, Atom(*conn, "_NET_WM_PID"));
  if (pid.empty()) return 0;
  std::optional<std::string> machine = Property(*conn, window, XCB_ATOM_WM_CLIENT_MACHINE);
  // Going through c_str() drops a terminating zero that may be stored in the property. The names
  // must match exactly; a window without the property counts as local.
  if (machine && std::string(machine->c_str()) != HostName()) return 0;
  return pid[0];
}

bool Visible(TWindowId window) {
  TConnection* conn = Connection();
  auto attributes = conn && window ? Attributes(*conn, window) : std::nullopt;
  // The server does the ancestor check: a mapped window inside an unmapped frame is reported as
  // unviewable, so no walk up the tree is needed.
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool Iconic(TWindowId window) {
  TConnection* conn = Connection();
  if (!conn || window == 0) return false;
  std::vector<uint32_t> wmState = Property32(*conn, window, Atom(*conn, "WM_STATE"));
  constexpr uint32_t kIconicState = 3;
  // The first value of WM_STATE is the state, followed by an icon window. Either sign is enough.
  return (!wmState.empty() && wmState[0] == kIconicState) ||
         Holds(Property32(*conn, window, Atom(*conn, "_NET_WM_STATE")), Atom(*conn, "_NET_WM_STATE_HIDDEN"));
}

bool Maximized(TWindowId window) {
  TConnection* conn = Connection();
  if (!conn || window == 0) return false;
  std::vector<uint32_t> state = Property32(*conn, window, Atom(*conn, "_NET_WM_STATE"));
  // Both tests use one reading of the state, so a change between two requests cannot mix old and
  // new. A window stretched in one direction only is not maximised.
  return Holds(state, Atom(*conn, "_NET_WM_STATE_MAXIMIZED_VERT")) &&
         Holds(state, Atom(*conn, "_NET_WM_STATE_MAXIMIZED_HORZ"));
}

std::optional<TWindowRect> Rect(TWindowId window) {
  TConnection* conn = Connection();
  if (!conn || window == 0) return std::nullopt;
  auto geometry = Reply(xcb_get_geometry_reply(conn->C, xcb_get_geometry(conn->C, window), nullptr));
  if (!geometry) return std::nullopt;
  // Geometry positions are relative to the parent, which may be a manager's frame, so the window's
  // own corner is translated to the root instead. That corner lies inside the border: origin 102,
  // border 2 and width 300 give left 100 and width 304.
  auto origin = Reply(xcb_translate_coordinates_reply(
      conn->C, xcb_translate_coordinates(conn->C, window, conn->Root, 0, 0), nullptr));
  if (!origin) return std::nullopt;
  int border = geometry->border_width;
  return TWindowRect{origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                     geometry->height + 2 * border};
}

void SetRect(TWindowId window, const TWindowRect& rect) {
  TConnection* conn = Connection();
  if (!conn || window == 0) return;
  auto geometry = Reply(xcb_get_geometry_reply(conn->C, xcb_get_geometry(conn->C, window), nullptr));
  if (!geometry) return;
  int border = geometry->border_width;
  // Takes the border off the size again, as Rect added it: 304 with border 2 sets 300. Zero sizes
  // are an error in X, hence the minimum of 1. The values must stand in the order of the mask
  // bits: x, y, width, height. Negative positions survive the cast, since the server reads them as
  // signed.
  const uint32_t values[] = {static_cast<uint32_t>(rect.Left), static_cast<uint32_t>(rect.Top),
                             static_cast<uint32_t>(std::max(1, rect.Width - 2 * border)),
                             static_cast<uint32_t>(std::max(1, rect.Height - 2 * border))};
  xcb_configure_window(conn->C, window,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  xcb_flush(conn->C);
}

void Map(TWindowId window) {
  if (TConnection* conn = Connection(); conn && window) {
    xcb_map_window(conn->C, window);
    xcb_flush(conn->C);
  }
}

void Unmap(TWindowId window) {
  if (TConnection* conn = Connection(); conn && window) {
    xcb_unmap_window(conn->C, window);
    xcb_flush(conn->C);
  }
}

TWindowId ActiveWindow() {
  TConnection* conn = Connection();
  if (!conn) return 0;
  std::vector<uint32_t> active = Property32(*conn, conn->Root, Atom(*conn, "_NET_ACTIVE_WINDOW"));
  // A zero in the property means that no window is active, so the focus is asked for instead.
  if (!active.empty() && active[0] != 0) return active[0];
  auto focus = Reply(xcb_get_input_focus_reply(conn->C, xcb_get_input_focus(conn->C), nullptr));
  xcb_window_t window = focus ? focus->focus : XCB_NONE;
  // None and PointerRoot are special focus values, not windows, and the root has no top-level
  // ancestor to climb to.
  if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == conn->Root) return 0;
  // Up to the child of the root (the top-level window or its frame).
  for (;;) {
    auto tree = Reply(xcb_query_tree_reply(conn->C, xcb_query_tree(conn->C, window), nullptr));
    if (!tree) return 0;
    if (tree->parent == conn->Root || tree->parent == XCB_NONE) return window;
    window = tree->parent;
  }
}

bool Activate(TWindowId window) {
  TConnection* conn = Connection();
  if (!conn || !Exists(window)) return false;
  // An unmapped window cannot take the focus, so a minimised one is mapped before it is activated.
  if (Iconic(window)) Map(window);
  if (ManagerRuns(*conn)) {
    constexpr uint32_t kSourcePager = 2;  // asked for by the user's tools, not by an application
    SendToManager(*conn, window, "_NET_ACTIVE_WINDOW", {kSourcePager, XCB_CURRENT_TIME, 0});
    // The manager handles the message in its own time and may decline it. This polls up to 20
    // times, 10 ms apart, so the call can block for about 200 ms before the final answer.
    for (int i = 0; i < 20 && ActiveWindow() != window; ++i) usleep(10000);
    return ActiveWindow() == window;
  }
  const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
  xcb_configure_window(conn->C, window, XCB_CONFIG_WINDOW_STACK_MODE, above);
  // The checked form waits for the server's verdict and also pushes out the restacking request
  // queued before it. A window that is not viewable gives an error here; null means success.
  auto error = Reply(xcb_request_check(
      conn->C, xcb_set_input_focus_checked(conn->C, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME)));
  return !error;
}

// True means that the request was sent, not that the window closed: its program may still ask the
// user or refuse.
bool RequestClose(TWindowId window) {
  TConnection* conn = Connection();
  if (!conn || !Exists(window)) return false;
  if (TakesProtocol(*conn, window, "WM_DELETE_WINDOW")) {
    SendClientMessage(*conn, window, window, Atom(*conn, "WM_PROTOCOLS"),
                      {Atom(*conn, "WM_DELETE_WINDOW"), XCB_CURRENT_TIME}, XCB_EVENT_MASK_NO_EVENT);
    return true;
  }
  if (!ManagerRuns(*conn)) return false;
  // Here the time comes first and the source (2, a user's tool) second, the reverse of
  // _NET_ACTIVE_WINDOW.
  SendToManager(*conn, window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2});
  return true;
}

bool Minimize(TWindowId window) {
  TConnection* conn = Connection();
  if (!conn || !Exists(window) || !ManagerRuns(*conn)) return false;
  constexpr uint32_t kIconicState = 3;
  // Only asks: true is returned without waiting for the manager to act.
  SendToManager(*conn, window, "WM_CHANGE_STATE", {kIconicState});
  return true;
}

bool SetMaximized(TWindowId window, bool maximized) {
  TConnection* conn = Connection();
  if (!conn || !Exists(window) || !ManagerRuns(*conn)) return false;
  if (Iconic(window)) Map(window);
  // The action is 1 to add or 0 to remove, and naming both states in one message changes them
  // together. The final 2 is the source, as in Activate.
  SendToManager(*conn, window, "_NET_WM_STATE",
                {maximized ? 1u : 0u, Atom(*conn, "_NET_WM_STATE_MAXIMIZED_VERT"),
                 Atom(*conn, "_NET_WM_STATE_MAXIMIZED_HORZ"), 2});
  return true;
}

bool Responds(TWindowId window, int timeoutMs) {
  TConnection* conn = Connection();
  if (!conn || !Exists(window)) return false;
  if (!TakesProtocol(*conn, window, "_NET_WM_PING")) return true;
  // The program answers by sending the message back to the root window.
  const uint32_t rootEvents[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
  xcb_change_window_attributes(conn->C, conn->Root, XCB_CW_EVENT_MASK, rootEvents);
  static uint32_t stamp = 1;
  // Each call uses a new number, so a late answer to an earlier ping that timed out is not taken
  // for this one.
  const uint32_t ping = ++stamp;
  xcb_atom_t protocols = Atom(*conn, "WM_PROTOCOLS"), pingAtom = Atom(*conn, "_NET_WM_PING");
  SendClientMessage(*conn, window, window, protocols, {pingAtom, ping, window}, XCB_EVENT_MASK_NO_EVENT);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool answered = false;
  while (!answered) {
    while (auto event = Reply(xcb_poll_for_event(conn->C))) {
      // Events passed on by SendEvent carry the top bit: 0xA1 & 0x7F gives 0x21, a client message.
      // Everything else queued on this connection is discarded here.
      if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) continue;
      auto* message = reinterpret_cast<xcb_client_message_event_t*>(event.get());
      // The answer arrives addressed to the root, so the window is recognised by the copy of its
      // id in the data. An earlier match is kept while the rest of the queue is drained.
      answered = answered || (message->type == protocols && message->data.data32[0] == pingAtom &&
                              message->data.data32[1] == ping && message->data.data32[2] == window);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (answered || left.count() <= 0 || !WaitReadable(*conn, static_cast<int>(left.count()))) break;
  }
  const uint32_t none[] = {XCB_EVENT_MASK_NO_EVENT};
  // This clears whatever this connection had selected on the root, so other code cannot keep a
  // root event mask on it across a call. Other clients' masks are separate and unaffected.
  xcb_change_window_attributes(conn->C, conn->Root, XCB_CW_EVENT_MASK, none);
  xcb_flush(conn->C);
  return answered;
}

std::vector<TWindowId> DockWindows() {
  TConnection* conn = Connection();
  if (!conn) return {};
  std::vector<TWindowId> docks;
  xcb_atom_t type = Atom(*conn, "_NET_WM_WINDOW_TYPE"), dock = Atom(*conn, "_NET_WM_WINDOW_TYPE_DOCK");
  // Looks at the root's direct children, not the manager's client list. The type property may hold
  // several types, so the dock type counts at any place in it.
  for (TWindowId window : Children(conn->Root))
    if (Holds(Property32(*conn, window, type), dock)) docks.push_back(window);
  return docks;
}

void Bell() {
  if (TConnection* conn = Connection()) {
    // The volume is relative to the user's setting; 0 rings at exactly that level.
    xcb_bell(conn->C, 0);
    xcb_flush(conn->C);
  }
}

}  // namespace kv::xwin
