// Windows a test opens on its own X connection, standing in for another program's: with a class,
// a title (WM_NAME and _NET_WM_NAME), this process as their owner, and their key presses read back.
#pragma once
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kv::testing {

class TTestWindows {
public:
  TTestWindows() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~TTestWindows() {
    for (xcb_window_t w : windows_) xcb_destroy_window(c_, w);
    xcb_disconnect(c_);
  }
  bool Ok() const { return root_ != 0; }

  struct TSpec {
    std::string ClassName, Title;
    int X = 100, Y = 100, Width = 300, Height = 200;
    xcb_window_t Parent = 0;
    bool Mapped = true;
    uint32_t ProcessId = 0;     // its _NET_WM_PID: this process when 0
    bool TakesClose = false;    // lists WM_DELETE_WINDOW in WM_PROTOCOLS
  };
  xcb_window_t Open(const TSpec& s) {
    xcb_window_t w = xcb_generate_id(c_);
    const uint32_t values[] = {1, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};  // override-redirect
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, s.Parent ? s.Parent : xcb_window_t(root_), s.X, s.Y, s.Width, s.Height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    std::string wmClass = s.ClassName + '\0' + s.ClassName + '\0';
    Set(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, wmClass.data(), wmClass.size());
    Set(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, s.Title.data(), s.Title.size());
    Set(w, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 8, s.Title.data(), s.Title.size());
    uint32_t pid = s.ProcessId ? s.ProcessId : static_cast<uint32_t>(getpid());
    Set(w, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, &pid, 1);
    if (s.TakesClose) {
      xcb_atom_t protocol = Atom("WM_DELETE_WINDOW");
      Set(w, Atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, &protocol, 1);
    }
    if (s.Mapped) xcb_map_window(c_, w);
    windows_.push_back(w);
    Sync();
    return w;
  }
  void Close(xcb_window_t w) {
    xcb_destroy_window(c_, w);
    std::erase(windows_, w);
    Sync();
  }
  void Focus(xcb_window_t w) {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
    Sync();
  }
  // The key presses the windows got so far, each as its keycode with "+" before it when Shift was
  // down and "~" when the third level was ("38 +38 36"), and "close" for a WM_DELETE_WINDOW request.
  std::string Presses() {
    Sync();
    std::string out;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
          reinterpret_cast<xcb_client_message_event_t*>(e)->data.data32[0] == Atom("WM_DELETE_WINDOW")) {
        out += out.empty() ? "close" : " close";
      } else if ((e->response_type & 0x7F) == XCB_KEY_PRESS) {
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(e);
        if (!out.empty()) out += ' ';
        if (key->state & XCB_MOD_MASK_SHIFT) out += '+';
        if (key->state & XCB_MOD_MASK_5) out += '~';
        out += std::to_string(key->detail);
      }
      std::free(e);
    }
    return out;
  }
  void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  xcb_connection_t* Connection() { return c_; }

private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
    xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
  }
  void Set(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, int format, const void* data, size_t count) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, property, type, format, count, data);
  }
  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
  std::vector<xcb_window_t> windows_;
};

}  // namespace kv::testing
