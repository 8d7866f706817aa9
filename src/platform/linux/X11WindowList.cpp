/*
 * Takes a snapshot of the top-level windows of an X display, topmost first, with title, class
 * names and hidden state. Each call opens its own connection, picks the windows from the stacking
 * list or else from the root's children, then reads each window in turn. The property readers
 * share one wrapper that owns Xlib's memory. Windows may disappear between any two requests, so X
 * errors are ignored for the duration and failed reads yield empty values or skip the window.
 */
#include "platform/linux/X11WindowList.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace linkshelf {

namespace {

// Other programs' windows can vanish while they are read; Xlib's default
// handler would end the program for the BadWindow that follows.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Xlib has one error handler for the whole process, so the previous one is kept and put back when
// the scope ends. Copying is ruled out because a second destructor would restore it twice.
class ErrorHandlerScope {
 public:
  ErrorHandlerScope() : previous_(XSetErrorHandler(&IgnoreXError)) {}
  ~ErrorHandlerScope() { XSetErrorHandler(previous_); }
  ErrorHandlerScope(const ErrorHandlerScope&) = delete;
  ErrorHandlerScope& operator=(const ErrorHandlerScope&) = delete;

 private:
  XErrorHandler previous_;
};

struct XFreeDeleter {
  void operator()(void* p) const {
    if (p != nullptr) XFree(p);
  }
};

// `count` is in items of `format` bits (8, 16 or 32), not bytes. A `type` of None means that the
// window lacks the property or that the read failed.
struct Property {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  std::unique_ptr<unsigned char, XFreeDeleter> data;
};

Property GetProperty(Display* dpy, Window w, Atom name, Atom type) {
  Property p;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // 1 << 20 32-bit units: a title or a client list is far smaller.
  if (XGetWindowProperty(dpy, w, name, 0, 1L << 20, False, type, &p.type, &p.format, &p.count, &after, &data) !=
      Success) {
    return {};
  }
  p.data.reset(data);
  return p;
}

// Anything but a 32-bit property gives an empty list, which sends the caller to the root's
// children.
std::vector<Window> WindowsOf(const Property& p) {
  std::vector<Window> out;
  if (p.format != 32 || !p.data) return out;
  // Xlib hands 32-bit items back as longs.
  const auto* ids = reinterpret_cast<const unsigned long*>(p.data.get());
  out.assign(ids, ids + p.count);
  return out;
}

// Tries the UTF-8 _NET_WM_NAME first, then the older WM_NAME converted to UTF-8; empty when
// neither can be read.
std::string Title(Display* dpy, Window w, Atom netWmName, Atom utf8) {
  Property name = GetProperty(dpy, w, netWmName, utf8);
  // On a type mismatch Xlib reports the actual type with no items, so without the type check such
  // a window would get an empty title instead of the WM_NAME one.
  if (name.data && name.format == 8 && name.type == utf8)
    return std::string(reinterpret_cast<const char*>(name.data.get()), name.count);
  XTextProperty text{};
  if (XGetWMName(dpy, w, &text) == 0 || text.value == nullptr) return {};
  std::unique_ptr<unsigned char, XFreeDeleter> hold(text.value);
  if (text.encoding == XA_STRING && text.format == 8) {
    // Latin-1, as ICCCM defines STRING.
    std::string out;
    for (unsigned long i = 0; i < text.nitems; ++i) {
      const unsigned char c = text.value[i];
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else {
        // Two UTF-8 bytes for 0x80 and above: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return out;
  }
  char** list = nullptr;
  int count = 0;
  std::string out;
  // A positive result counts characters that could not be converted and still comes with a list;
  // only negative values are errors.
  if (Xutf8TextPropertyToTextList(dpy, &text, &list, &count) >= Success && list != nullptr) {
    if (count > 0 && list[0] != nullptr) out = list[0];
    XFreeStringList(list);
  }
  return out;
}

void ClassOf(Display* dpy, Window w, TopLevelWindow& window) {
  XClassHint hint{};
  if (XGetClassHint(dpy, w, &hint) == 0) return;
  if (hint.res_name != nullptr) window.instance = hint.res_name;
  if (hint.res_class != nullptr) window.windowClass = hint.res_class;
  // Xlib allocated both strings; the window holds its own copies by now.
  XFree(hint.res_name);
  XFree(hint.res_class);
}

bool HasState(Display* dpy, Window w, Atom netWmState, Atom hiddenAtom) {
  Property state = GetProperty(dpy, w, netWmState, XA_ATOM);
  if (state.format != 32 || !state.data) return false;
  const auto* atoms = reinterpret_cast<const unsigned long*>(state.data.get());
  for (unsigned long i = 0; i < state.count; ++i)
    if (atoms[i] == hiddenAtom) return true;
  return false;
}

// A reparenting window manager without EWMH puts each client into a frame;
// the client is the frame's child that carries WM_STATE.
Window ClientOf(Display* dpy, Window frame, Atom wmState) {
  // With AnyPropertyType the type comes back as None only when the property is absent, so this
  // tests presence, whatever the value.
  if (GetProperty(dpy, frame, wmState, AnyPropertyType).type != None) return frame;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(dpy, frame, &root, &parent, &children, &count) == 0) return frame;
  std::unique_ptr<Window, XFreeDeleter> hold(children);
  for (unsigned int i = 0; i < count; ++i)
    if (GetProperty(dpy, children[i], wmState, AnyPropertyType).type != None) return children[i];
  // No child carries WM_STATE: the frame stands for itself.
  return frame;
}

// Either sign is enough: a non-empty WAYLAND_DISPLAY counts even when XDG_SESSION_TYPE says
// something else.
bool WaylandSession() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  if (type != nullptr && std::string_view(type) == "wayland") return true;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland != nullptr && *wayland != '\0';
}

}  // namespace

std::vector<TopLevelWindow> X11WindowList::TopLevelWindows() {
  if (display_.empty() && WaylandSession()) return {};
  std::unique_ptr<Display, int (*)(Display*)> dpy(XOpenDisplay(display_.empty() ? nullptr : display_.c_str()),
                                                  &XCloseDisplay);
  if (!dpy) return {};
  // Declared after the connection, so it is destroyed first: the old handler is back before the
  // display closes.
  ErrorHandlerScope errors;
  Display* d = dpy.get();
  const Window root = DefaultRootWindow(d);
  const Atom stacking = XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False);
  const Atom netWmName = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom netWmState = XInternAtom(d, "_NET_WM_STATE", False);
  const Atom hiddenAtom = XInternAtom(d, "_NET_WM_STATE_HIDDEN", False);
  const Atom wmState = XInternAtom(d, "WM_STATE", False);

  // Both orders are bottom to top.
  std::vector<Window> order = WindowsOf(GetProperty(d, root, stacking, XA_WINDOW));
  // An empty list counts as no window manager, and the override-redirect filter below then
  // applies.
  const bool managed = !order.empty();
  if (!managed) {
    Window r = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, root, &r, &parent, &children, &count) != 0) {
      std::unique_ptr<Window, XFreeDeleter> hold(children);
      for (unsigned int i = 0; i < count; ++i) order.push_back(ClientOf(d, children[i], wmState));
    }
  }

  std::vector<TopLevelWindow> windows;
  // Walked backwards, so the topmost window comes first in the result.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, *it, &attributes) == 0) continue;  // gone meanwhile
    // Pop-up menus and tooltips bypass the window manager; they are no one's window.
    if (!managed && attributes.override_redirect) continue;
    TopLevelWindow window;
    window.title = Title(d, *it, netWmName, utf8);
    ClassOf(d, *it, window);
    // A managed client that is minimised may stay mapped in some window
    // managers; _NET_WM_STATE_HIDDEN says so either way.
    window.hidden = attributes.map_state != IsViewable || HasState(d, *it, netWmState, hiddenAtom);
    windows.push_back(std::move(window));
  }
  return windows;
}

}  // namespace linkshelf
