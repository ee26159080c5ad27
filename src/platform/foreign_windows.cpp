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

// The bytes of a property of any format; nothing when the window is gone or lacks it.
std::optional<std::string> Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                    xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY) {
  auto reply = XcbReply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, property, type, 0, 1 << 16), nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  const char* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return std::string(data, xcb_get_property_value_length(reply.get()));  // in bytes
}

std::vector<uint32_t> Property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  std::optional<std::string> bytes = Property(c, window, property);
  std::vector<uint32_t> values(bytes ? bytes->size() / 4 : 0);
  if (!values.empty()) std::memcpy(values.data(), bytes->data(), values.size() * 4);
  return values;
}

bool Holds(const std::vector<uint32_t>& values, uint32_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// True when a window manager of the EWMH kind runs.
bool ManagerRuns(xcb_connection_t* c) {
  return !Property32(c, XcbRoot(), XcbAtom("_NET_SUPPORTING_WM_CHECK")).empty();
}

bool TakesProtocol(xcb_connection_t* c, xcb_window_t window, const char* protocol) {
  return Holds(Property32(c, window, XcbAtom("WM_PROTOCOLS")), XcbAtom(protocol));
}

void SendClientMessage(xcb_connection_t* c, xcb_window_t target, xcb_window_t about, xcb_atom_t type,
                       std::initializer_list<uint32_t> data, uint32_t mask) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = about;
  event.type = type;
  size_t i = 0;
  for (uint32_t v : data) event.data.data32[i++] = v;
  xcb_send_event(c, 0, target, mask, reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

// A message to the window manager about `window` (EWMH root messages).
void SendToManager(xcb_connection_t* c, xcb_window_t window, const char* type, std::initializer_list<uint32_t> data) {
  SendClientMessage(c, XcbRoot(), window, XcbAtom(type), data,
                    XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

std::optional<xcb_get_window_attributes_reply_t> Attributes(xcb_connection_t* c, xcb_window_t window) {
  auto reply = XcbReply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
  if (!reply) return std::nullopt;
  return *reply;
}

std::string HostName() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// Waits up to `ms` for the connection to have something to read; false on time-out.
bool WaitReadable(xcb_connection_t* c, int ms) {
  pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
  return poll(&fd, 1, std::max(ms, 0)) > 0;
}

}  // namespace

bool Available() { return XcbConnection() != nullptr; }

std::vector<TWindowId> TopLevelWindows() {
  xcb_connection_t* c = XcbConnection();
  if (!c) return {};
  std::vector<uint32_t> stacking = Property32(c, XcbRoot(), XcbAtom("_NET_CLIENT_LIST_STACKING"));
  if (stacking.empty()) return Children(XcbRoot());
  std::reverse(stacking.begin(), stacking.end());
  return stacking;
}

std::vector<TWindowId> Children(TWindowId parent) {
  xcb_connection_t* c = XcbConnection();
  if (!c) return {};
  if (parent == 0) return TopLevelWindows();
  auto tree = XcbReply(xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr));
  if (!tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  return std::vector<TWindowId>(std::make_reverse_iterator(children + xcb_query_tree_children_length(tree.get())),
                                std::make_reverse_iterator(children));
}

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
  xcb_connection_t* c = XcbConnection();
  return c && window != 0 && Attributes(c, window).has_value();
}

std::optional<std::string> ClassName(TWindowId window) {
  xcb_connection_t* c = XcbConnection();
  if (!c || window == 0) return std::nullopt;
  std::optional<std::string> wmClass = Property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
  if (!wmClass) return std::nullopt;
  // "instance\0class\0": the class is the second string, the instance when there is only one.
  std::string instance = wmClass->c_str();
  size_t second = instance.size() + 1;
  if (second >= wmClass->size()) return instance;
  return std::string(wmClass->c_str() + second);
}

std::string Title(TWindowId window) {
  xcb_connection_t* c = XcbConnection();
  if (!c || window == 0) return "";
  if (auto utf8 = Property(c, window, XcbAtom("_NET_WM_NAME"), XcbAtom("UTF8_STRING")))
    return Utf8ToCp1252(*utf8);
  return Property(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING).value_or("");
}

uint32_t ProcessId(TWindowId window) {
  xcb_connection_t* c = XcbConnection();
  if (!c || window == 0) return 0;
  std::vector<uint32_t> pid = Property32(c, window, XcbAtom("_NET_WM_PID"));
  if (pid.empty()) return 0;
  std::optional<std::string> machine = Property(c, window, XCB_ATOM_WM_CLIENT_MACHINE);
  if (machine && std::string(machine->c_str()) != HostName()) return 0;
  return pid[0];
}

bool Visible(TWindowId window) {
  xcb_connection_t* c = XcbConnection();
  auto attributes = c && window ? Attributes(c, window) : std::nullopt;
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool Iconic(TWindowId window) {
  xcb_connection_t* c = XcbConnection();
  if (!c || window == 0) return false;
  std::vector<uint32_t> wmState = Property32(c, window, XcbAtom("WM_STATE"));
  constexpr uint32_t kIconicState = 3;
  return (!wmState.empty() && wmState[0] == kIconicState) ||
         Holds(Property32(c, window, XcbAtom("_NET_WM_STATE")), XcbAtom("_NET_WM_STATE_HIDDEN"));
}

bool Maximized(TWindowId window) {
  xcb_connection_t* c = XcbConnection();
  if (!c || window == 0) return false;
  std::vector<uint32_t> state = Property32(c, window, XcbAtom("_NET_WM_STATE"));
  return Holds(state, XcbAtom("_NET_WM_STATE_MAXIMIZED_VERT")) &&
         Holds(state, XcbAtom("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

std::optional<TWindowRect> Rect(TWindowId window) {
  xcb_connection_t* c = XcbConnection();
  if (!c || window == 0) return std::nullopt;
  auto geometry = XcbReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  if (!geometry) return std::nullopt;
  auto origin = XcbReply(xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, window, XcbRoot(), 0, 0), nullptr));
  if (!origin) return std::nullopt;
  int border = geometry->border_width;
  return TWindowRect{origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                     geometry->height + 2 * border};
}

void SetRect(TWindowId window, const TWindowRect& rect) {
  xcb_connection_t* c = XcbConnection();
  if (!c || window == 0) return;
  auto geometry = XcbReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  if (!geometry) return;
  int border = geometry->border_width;
  const uint32_t values[] = {static_cast<uint32_t>(rect.Left), static_cast<uint32_t>(rect.Top),
                             static_cast<uint32_t>(std::max(1, rect.Width - 2 * border)),
                             static_cast<uint32_t>(std::max(1, rect.Height - 2 * border))};
  xcb_configure_window(c, window,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  xcb_flush(c);
}

void Map(TWindowId window) {
  if (xcb_connection_t* c = XcbConnection(); c && window) {
    xcb_map_window(c, window);
    xcb_flush(c);
  }
}

void Unmap(TWindowId window) {
  if (xcb_connection_t* c = XcbConnection(); c && window) {
    xcb_unmap_window(c, window);
    xcb_flush(c);
  }
}

TWindowId ActiveWindow() {
  xcb_connection_t* c = XcbConnection();
  if (!c) return 0;
  std::vector<uint32_t> active = Property32(c, XcbRoot(), XcbAtom("_NET_ACTIVE_WINDOW"));
  if (!active.empty() && active[0] != 0) return active[0];
  auto focus = XcbReply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_window_t window = focus ? focus->focus : XCB_NONE;
  if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == XcbRoot()) return 0;
  // Up to the child of the root (the top-level window or its frame).
  for (;;) {
    auto tree = XcbReply(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree) return 0;
    if (tree->parent == XcbRoot() || tree->parent == XCB_NONE) return window;
    window = tree->parent;
  }
}

bool Activate(TWindowId window) {
  xcb_connection_t* c = XcbConnection();
  if (!c || !Exists(window)) return false;
  if (Iconic(window)) Map(window);
  if (ManagerRuns(c)) {
    constexpr uint32_t kSourcePager = 2;  // asked for by the user's tools, not by an application
    SendToManager(c, window, "_NET_ACTIVE_WINDOW", {kSourcePager, XCB_CURRENT_TIME, 0});
    for (int i = 0; i < 20 && ActiveWindow() != window; ++i) usleep(10000);
    return ActiveWindow() == window;
  }
  const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
  xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, above);
  auto error = XcbReply(xcb_request_check(
      c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME)));
  return !error;
}

bool RequestClose(TWindowId window) {
  xcb_connection_t* c = XcbConnection();
  if (!c || !Exists(window)) return false;
  if (TakesProtocol(c, window, "WM_DELETE_WINDOW")) {
    SendClientMessage(c, window, window, XcbAtom("WM_PROTOCOLS"),
                      {XcbAtom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME}, XCB_EVENT_MASK_NO_EVENT);
    return true;
  }
  if (!ManagerRuns(c)) return false;
  SendToManager(c, window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2});
  return true;
}

bool Minimize(TWindowId window) {
  xcb_connection_t* c = XcbConnection();
  if (!c || !Exists(window) || !ManagerRuns(c)) return false;
  constexpr uint32_t kIconicState = 3;
  SendToManager(c, window, "WM_CHANGE_STATE", {kIconicState});
  return true;
}

bool SetMaximized(TWindowId window, bool maximized) {
  xcb_connection_t* c = XcbConnection();
  if (!c || !Exists(window) || !ManagerRuns(c)) return false;
  if (Iconic(window)) Map(window);
  SendToManager(c, window, "_NET_WM_STATE",
                {maximized ? 1u : 0u, XcbAtom("_NET_WM_STATE_MAXIMIZED_VERT"),
                 XcbAtom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2});
  return true;
}

bool Responds(TWindowId window, int timeoutMs) {
  xcb_connection_t* c = XcbConnection();
  if (!c || !Exists(window)) return false;
  if (!TakesProtocol(c, window, "_NET_WM_PING")) return true;
  // The program answers by sending the message back to the root window.
  const uint32_t rootEvents[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
  xcb_change_window_attributes(c, XcbRoot(), XCB_CW_EVENT_MASK, rootEvents);
  static uint32_t stamp = 1;
  const uint32_t ping = ++stamp;
  xcb_atom_t protocols = XcbAtom("WM_PROTOCOLS"), pingAtom = XcbAtom("_NET_WM_PING");
  SendClientMessage(c, window, window, protocols, {pingAtom, ping, window}, XCB_EVENT_MASK_NO_EVENT);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool answered = false;
  while (!answered) {
    while (auto event = XcbReply(xcb_poll_for_event(c))) {
      if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) continue;
      auto* message = reinterpret_cast<xcb_client_message_event_t*>(event.get());
      answered = answered || (message->type == protocols && message->data.data32[0] == pingAtom &&
                              message->data.data32[1] == ping && message->data.data32[2] == window);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (answered || left.count() <= 0 || !WaitReadable(c, static_cast<int>(left.count()))) break;
  }
  const uint32_t none[] = {XCB_EVENT_MASK_NO_EVENT};
  xcb_change_window_attributes(c, XcbRoot(), XCB_CW_EVENT_MASK, none);
  xcb_flush(c);
  return answered;
}

std::vector<TWindowId> DockWindows() {
  xcb_connection_t* c = XcbConnection();
  if (!c) return {};
  std::vector<TWindowId> docks;
  xcb_atom_t type = XcbAtom("_NET_WM_WINDOW_TYPE"), dock = XcbAtom("_NET_WM_WINDOW_TYPE_DOCK");
  for (TWindowId window : Children(XcbRoot()))
    if (Holds(Property32(c, window, type), dock)) docks.push_back(window);
  return docks;
}

void Bell() {
  if (xcb_connection_t* c = XcbConnection()) {
    xcb_bell(c, 0);
    xcb_flush(c);
  }
}

}  // namespace kv::xwin
