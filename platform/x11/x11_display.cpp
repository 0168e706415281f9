// Xlib helpers on a connection of our own, beside a toolkit's (Qt's). Errors are caught by a handler
// that only records them, so a window destroyed under us is an answer, not a crash.
#include "platform/x11/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::x11 {

std::string display_failure(const char* display_variable) {
  if (!display_variable || !*display_variable) return "no X display: DISPLAY is not set";
  return std::string("cannot open the X display \"") + display_variable + "\"";
}

namespace {
std::atomic<bool> lost{false};
Display* our_display = nullptr;
// The errors of our connection's requests not yet taken; the oldest go beyond kKeptErrors.
constexpr std::size_t kKeptErrors = 32;
std::vector<RequestError> caught;
XErrorHandler forward_to = nullptr;  // a toolkit's handler, for its own connection's errors

int end_on_io_error(Display*) {
  lost = true;
  std::fputs("veltrane: the connection to the X server is lost\n", stderr);
  std::exit(1);
}

int note_error(Display* display, XErrorEvent* event) {
  if (display == our_display) {
    if (caught.size() >= kKeptErrors) caught.erase(caught.begin());
    caught.push_back(RequestError{event->request_code, event->error_code});
    return 0;
  }
  // Another Xlib connection of the process (Qt's): its own handler decides, or it is ignored.
  return forward_to ? forward_to(display, event) : 0;
}

Display* dpy(void* d) { return static_cast<Display*>(d); }

std::string read_text_property(Display* d, Window w, Atom property) {
  XTextProperty text{};
  if (!XGetTextProperty(d, w, &text, property) || !text.value) return {};
  std::string result;
  char** list = nullptr;
  int count = 0;
  if (Xutf8TextPropertyToTextList(d, &text, &list, &count) >= Success && list && count > 0) {
    result = list[0];
    XFreeStringList(list);
  } else {
    result.assign(reinterpret_cast<const char*>(text.value), text.nitems);
  }
  XFree(text.value);
  return result;
}
}  // namespace

void end_process_on_connection_loss() { XSetIOErrorHandler(end_on_io_error); }

bool connection_lost() { return lost; }

ErrorTrap::ErrorTrap(Connection& connection, Start start) : connection_(connection) {
  Display* d = static_cast<Display*>(connection_.native());
  if (!d) return;
  const XErrorHandler previous = XSetErrorHandler(note_error);
  if (previous != note_error) forward_to = previous;
  previous_ = reinterpret_cast<void*>(previous);
  if (start == Start::after_sync) {
    XSync(d, False);
    caught.clear();
  }
}

ErrorTrap::~ErrorTrap() {
  if (previous_) XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_));
}

bool ErrorTrap::failed() {
  Display* d = static_cast<Display*>(connection_.native());
  if (!d) return true;
  XSync(d, False);
  return !take().empty();
}

std::vector<RequestError> ErrorTrap::take() { return std::exchange(caught, {}); }

Connection::~Connection() {
  if (display_) {
    if (our_display == dpy(display_)) our_display = nullptr;
    XCloseDisplay(dpy(display_));
  }
}

bool Connection::open() {
  if (display_ || tried_) return display_ != nullptr;
  tried_ = true;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  display_ = d;
  our_display = d;
  // Between checks too, an error of ours must not end the process (Xlib's own handler would).
  XSetErrorHandler(note_error);
  return true;
}

Connection::Size Connection::visible_size(int width, int height) {
  if (!display_) return {width, height};
  Display* d = dpy(display_);
  // Kept by Xlib from the connection's set-up and the screen changes it hears of: no round trip.
  return {std::min(width, DisplayWidth(d, DefaultScreen(d))), std::min(height, DisplayHeight(d, DefaultScreen(d)))};
}

WindowXid Connection::root() { return display_ ? DefaultRootWindow(dpy(display_)) : 0; }

void Connection::sync() {
  if (display_) XSync(dpy(display_), False);
}

unsigned long Connection::atom(const char* name) { return XInternAtom(dpy(display_), name, False); }

std::string Connection::resource_text() {
  if (!display_) return {};
  ErrorTrap trap(*this);
  Display* d = dpy(display_);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  // Read afresh: a desktop that changes its scale rewrites the property.
  if (XGetWindowProperty(d, RootWindow(d, 0), XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (type == XA_STRING && format == 8) text.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return trap.failed() ? std::string{} : text;
}

std::optional<WindowState> Connection::state(WindowXid w) {
  if (!display_ || w == 0) return std::nullopt;
  ErrorTrap trap(*this);  // errors of earlier requests are not this one's
  XWindowAttributes a{};
  const Status got = XGetWindowAttributes(dpy(display_), w, &a);
  if (trap.failed() || !got) return std::nullopt;
  WindowState s;
  s.viewable = a.map_state == IsViewable;
  s.mapped = a.map_state != IsUnmapped;
  s.override_redirect = a.override_redirect != 0;
  s.x = a.x;
  s.y = a.y;
  s.width = a.width;
  s.height = a.height;
  Window child = 0;
  if (XTranslateCoordinates(dpy(display_), w, a.root, 0, 0, &s.root_x, &s.root_y, &child) == 0 || trap.failed())
    return std::nullopt;
  return s;
}

std::string Connection::title(WindowXid w) {
  Display* d = dpy(display_);
  ErrorTrap trap(*this, ErrorTrap::Start::now);  // a window gone meanwhile has no title
  std::string name = read_text_property(d, w, atom("_NET_WM_NAME"));
  if (name.empty()) name = read_text_property(d, w, XA_WM_NAME);
  return trap.failed() ? std::string{} : name;
}

WindowXid Connection::search(WindowXid parent, const std::string& title_text, WindowXid skip, int depth) {
  Display* d = dpy(display_);
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  ErrorTrap trap(*this, ErrorTrap::Start::now);
  if (!XQueryTree(d, parent, &root, &up, &children, &count) || trap.failed()) {
    if (children) XFree(children);
    return 0;
  }
  std::vector<Window> list(children, children + count);
  if (children) XFree(children);
  // XQueryTree lists bottom to top; the topmost match wins, as a z-order search finds it.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (*it != skip && title(*it) == title_text) return *it;
  if (depth <= 1) return 0;
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (WindowXid found = search(*it, title_text, skip, depth - 1)) return found;
  return 0;
}

WindowXid Connection::find_by_title(const std::string& title_text, WindowXid skip) {
  if (!display_ || title_text.empty()) return 0;
  ErrorTrap trap(*this);  // earlier errors are not the search's
  // Depth 3: a client inside a frame, inside a window manager's extra wrapper.
  return search(DefaultRootWindow(dpy(display_)), title_text, skip, 3);
}

bool Connection::window_manager_running() {
  Display* d = dpy(display_);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(d, DefaultRootWindow(d), atom("_NET_SUPPORTING_WM_CHECK"), 0, 1, False, XA_WINDOW,
                                     &type, &format, &items, &after, &data);
  const bool running = got == Success && data && items == 1;
  if (data) XFree(data);
  return running;
}

WindowXid Connection::top_level_of(WindowXid w) {
  Display* d = dpy(display_);
  for (int guard = 0; w && guard < 64; ++guard) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    ErrorTrap trap(*this, ErrorTrap::Start::now);
    if (!XQueryTree(d, w, &root, &parent, &children, &count) || trap.failed()) return 0;
    if (children) XFree(children);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
  return 0;
}

void Connection::ask_window_manager(WindowXid w, const char* request, std::initializer_list<long> data) {
  Display* d = dpy(display_);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = atom(request);
  e.xclient.format = 32;
  int i = 0;
  for (long v : data) e.xclient.data.l[i++] = v;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

bool Connection::put_pixels(WindowXid w, const std::uint32_t* pixels, int stride, int rows, int x, int y, int width,
                            int height, int dx, int dy) {
  if (!display_ || w == 0 || width <= 0 || height <= 0) return false;
  Display* d = dpy(display_);
  XWindowAttributes a{};
  if (ErrorTrap trap(*this, ErrorTrap::Start::now); !XGetWindowAttributes(d, w, &a) || trap.failed()) return false;
  Visual* v = a.visual;
  const ColourMasks masks{v->red_mask, v->green_mask, v->blue_mask};
  if (v->c_class != TrueColor || !usable(masks)) return false;
  if (a.depth != 24 || !is_surface_layout(masks)) {
    put_converted(w, v, a.depth, masks, pixels, stride, rows, x, y, width, height, dx, dy);
    return true;
  }
  // The image only borrows the pixels: its data pointer is taken back before it is freed.
  XImage* image = XCreateImage(d, v, 24, ZPixmap, 0, reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels)),
                               static_cast<unsigned>(stride), static_cast<unsigned>(rows), 32, stride * 4);
  if (!image) return false;
  image->byte_order = LSBFirst;  // a 32-bit 0x00RRGGBB in this machine's memory
  GC gc = XCreateGC(d, w, 0, nullptr);
  XPutImage(d, w, gc, image, x, y, x + dx, y + dy, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFreeGC(d, gc);
  image->data = nullptr;
  XDestroyImage(image);
  XFlush(d);
  return true;
}

std::string Connection::put_failure(WindowXid w) {
  if (!state(w)) return "";
  char line[128];
  std::snprintf(line, sizeof line, "veltrane: window 0x%lx cannot show the rain: its visual is no TrueColor one\n", w);
  return line;
}

void Connection::put_converted(WindowXid w, void* visual, int depth, const ColourMasks& masks,
                               const std::uint32_t* pixels, int stride, int rows, int x, int y, int width, int height,
                               int dx, int dy) {
  // Only the part the surface holds.
  if (x < 0 || y < 0) return;
  width = std::min(width, stride - x);
  height = std::min(height, rows - y);
  if (width <= 0 || height <= 0) return;
  Display* d = dpy(display_);
  XImage* image = XCreateImage(d, static_cast<Visual*>(visual), static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (!image) return;
  std::vector<char> data(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height));
  image->data = data.data();
  for (int row = 0; row < height; ++row) {
    const std::uint32_t* from = pixels + static_cast<std::size_t>(y + row) * static_cast<std::size_t>(stride) + x;
    for (int col = 0; col < width; ++col) XPutPixel(image, col, row, visual_pixel(from[col], masks));
  }
  GC gc = XCreateGC(d, w, 0, nullptr);
  XPutImage(d, w, gc, image, 0, 0, x + dx, y + dy, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFreeGC(d, gc);
  image->data = nullptr;
  XDestroyImage(image);
  XFlush(d);
}

void Connection::watch_exposures(WindowXid w) {
  if (!display_ || w == 0) return;
  Display* d = dpy(display_);
  ErrorTrap trap(*this, ErrorTrap::Start::now);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a) || trap.failed()) return;
  XSelectInput(d, w, a.your_event_mask | ExposureMask);
  trap.failed();  // a window gone meanwhile has nothing to watch
}

std::vector<Connection::Area> Connection::take_exposures(WindowXid w) {
  std::vector<Area> areas;
  if (!display_ || w == 0) return areas;
  XEvent e{};
  while (XCheckWindowEvent(dpy(display_), w, ExposureMask, &e))
    if (e.type == Expose) areas.push_back(Area{e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height});
  return areas;
}

void Connection::clear(WindowXid w) {
  if (!display_ || w == 0) return;
  ErrorTrap trap(*this, ErrorTrap::Start::now);
  XClearWindow(dpy(display_), w);
  trap.failed();  // a window gone meanwhile needs no clearing
}

void Connection::inherit_cursor(WindowXid w) {
  if (!display_ || w == 0) return;
  ErrorTrap trap(*this, ErrorTrap::Start::now);
  XUndefineCursor(dpy(display_), w);
  trap.failed();
}

void Connection::raise_and_map(WindowXid w) {
  if (!display_ || w == 0) return;
  Display* d = dpy(display_);
  ErrorTrap trap(*this, ErrorTrap::Start::now);
  XMapRaised(d, w);
  if (window_manager_running()) {
    // A managed window is raised by its manager: ask it to activate the window.
    ask_window_manager(w, "_NET_ACTIVE_WINDOW", {1 /* from an application */, CurrentTime});
  }
  trap.failed();  // a window gone meanwhile is not raised
}

void Connection::maximize(WindowXid w) {
  if (!display_ || w == 0) return;
  Display* d = dpy(display_);
  ErrorTrap trap(*this, ErrorTrap::Start::now);
  if (window_manager_running()) {
    ask_window_manager(w, "_NET_WM_STATE",
                       {1 /* add */, static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                        static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_HORZ")), 1});
  }
  // Without a manager (and for a window it does not manage, such as a saver window) the
  // window already has its full-screen size; mapping and raising is all there is to do.
  XMapRaised(d, w);
  trap.failed();
}

std::optional<int> Connection::places_above(WindowXid a, WindowXid b) {
  if (!display_) return std::nullopt;
  const WindowXid top_a = top_level_of(a), top_b = top_level_of(b);
  if (!top_a || !top_b || top_a == top_b) return std::nullopt;
  Display* d = dpy(display_);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  ErrorTrap trap(*this, ErrorTrap::Start::now);
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) || trap.failed()) return std::nullopt;
  int index_a = -1, index_b = -1;  // bottom to top
  for (unsigned int i = 0; i < count; ++i) {
    if (children[i] == top_a) index_a = static_cast<int>(i);
    if (children[i] == top_b) index_b = static_cast<int>(i);
  }
  if (children) XFree(children);
  if (index_a < 0 || index_b < 0) return std::nullopt;
  return index_a - index_b;
}

void Connection::stack_below(WindowXid w, WindowXid above) {
  if (!display_ || w == 0 || above == 0) return;
  const WindowXid frame = top_level_of(above);
  if (frame == 0 || frame == w) return;
  XWindowChanges changes{};
  changes.sibling = frame;
  changes.stack_mode = Below;
  ErrorTrap trap(*this, ErrorTrap::Start::now);
  XConfigureWindow(dpy(display_), w, CWSibling | CWStackMode, &changes);
  trap.failed();  // a sibling gone meanwhile leaves the order as it is
}

}  // namespace platform::x11
