// The lean backend's windows: the saver window above everything, the rain inside a host's
// window (or on the root), a desktop window of our own for --window; their events, input
// and presenting.
#include "platform/win32_codes.h"
#include "platform/xlib/xlib_backend.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef CursorShape  // an X request class, and our cursor type
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/dialog_units.h"
#include "platform/posix/end_signals.h"

namespace platform::xlib {

namespace {
Display* dpy(void* d) { return static_cast<Display*>(d); }

constexpr int kNoKey = 0xFF;

// A key's Win32 virtual-key code; kNoKey for one without.
int virtual_key(KeySym s) {
  if (s >= XK_a && s <= XK_z) return static_cast<int>('A' + (s - XK_a));
  if (s >= XK_A && s <= XK_Z) return static_cast<int>('A' + (s - XK_A));
  if (s >= XK_0 && s <= XK_9) return static_cast<int>('0' + (s - XK_0));
  if (s >= XK_F1 && s <= XK_F24) return VK_F1 + static_cast<int>(s - XK_F1);
  struct Named {
    KeySym sym;
    int vk;
  };
  static constexpr Named kNamed[] = {
      {XK_BackSpace, VK_BACK},  {XK_Tab, VK_TAB},     {XK_ISO_Left_Tab, VK_TAB}, {XK_Return, VK_RETURN},
      {XK_KP_Enter, VK_RETURN}, {XK_space, VK_SPACE}, {XK_Prior, VK_PRIOR},      {XK_Next, VK_NEXT},
      {XK_End, VK_END},         {XK_Home, VK_HOME},   {XK_Left, VK_LEFT},        {XK_Up, VK_UP},
      {XK_Right, VK_RIGHT},     {XK_Down, VK_DOWN},   {XK_Shift_L, VK_SHIFT},    {XK_Shift_R, VK_SHIFT},
      {XK_Alt_L, VK_MENU},      {XK_Alt_R, VK_MENU},  {XK_Escape, VK_ESCAPE},
  };
  for (const Named& n : kNamed)
    if (n.sym == s) return n.vk;
  return kNoKey;
}

std::intptr_t client_point(int x, int y) {
  return static_cast<std::intptr_t>(MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y)));
}

std::uintptr_t button_flags(unsigned state) {
  std::uintptr_t flags = 0;
  if (state & Button1Mask) flags |= MK_LBUTTON;
  if (state & Button3Mask) flags |= MK_RBUTTON;
  if (state & Button2Mask) flags |= MK_MBUTTON;
  if (state & ShiftMask) flags |= MK_SHIFT;
  if (state & ControlMask) flags |= MK_CONTROL;
  return flags;
}

std::uint32_t button_message(unsigned button, bool pressed) {
  switch (button) {
    case Button1: return pressed ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case Button2: return pressed ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case Button3: return pressed ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default: return 0;
  }
}

void set_utf8_name(Display* d, Window w, const std::string& title) {
  XStoreName(d, w, title.c_str());
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
}

void set_class(Display* d, Window w) {
  XClassHint hint{};
  char name[] = "veltrane";
  hint.res_name = name;
  hint.res_class = name;
  XSetClassHint(d, w, &hint);
}
}  // namespace

XlibBackend::Own* XlibBackend::own(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.get();
}

XlibBackend::Own* XlibBackend::live(WindowId id) {
  Own* r = own(id);
  return r && r->alive && !shutting_down_ ? r : nullptr;
}

XlibBackend::Watched* XlibBackend::watch(WindowId id) {
  if (!started_ || shutting_down_ || id == 0) return nullptr;
  if (auto it = watched_.find(id); it != watched_.end()) return it->second.alive ? &it->second : nullptr;
  // Asked once; from then on its events tell: selected first, so nothing is missed between.
  Display* d = dpy(display());
  const bool root = id == DefaultRootWindow(d);
  if (!root) XSelectInput(d, id, StructureNotifyMask);  // an error for a bad id: state() tells
  const auto s = x_.state(id);
  if (!s) return nullptr;
  Watched w;
  w.mapped = s->viewable;
  w.rect = IRect{s->x, s->y, s->x + s->width, s->y + s->height};
  w.root_x = s->root_x;
  w.root_y = s->root_y;
  return &(watched_[id] = w);
}

WindowId XlibBackend::make_host_window(int width, int height, const std::string& title) {
  if (!started_) return 0;
  Display* d = dpy(display());
  const int screen = DefaultScreen(d);
  XSetWindowAttributes a{};
  a.background_pixel = BlackPixel(d, screen);
  a.event_mask = StructureNotifyMask;
  const Window w =
      XCreateWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
  set_utf8_name(d, w, title);
  set_class(d, w);
  Atom protocols[] = {static_cast<Atom>(wm_delete_)};
  XSetWMProtocols(d, w, protocols, 1);
  const long pid = static_cast<long>(::getpid());
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  set_icon(w);
  XMapWindow(d, w);
  Watched host;
  host.ours = true;
  host.mapped = true;  // as far as the program is concerned: it is being shown
  host.map_asked = tick_count();
  host.rect = IRect{0, 0, width, height};
  watched_[w] = host;
  return w;
}

void XlibBackend::set_icon(unsigned long window) {
  if (icon_property_.empty() && icon_) {
    // _NET_WM_ICON: width, height, then ARGB pixels, image after image, in longs.
    for (const IconImage& image : icon_()) {
      icon_property_.push_back(static_cast<unsigned long>(image.size));
      icon_property_.push_back(static_cast<unsigned long>(image.size));
      for (std::uint32_t p : image.pixels) icon_property_.push_back(0xFF000000u | p);
    }
  }
  if (icon_property_.empty()) return;
  Display* d = dpy(display());
  XChangeProperty(d, window, XInternAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(icon_property_.data()),
                  static_cast<int>(icon_property_.size()));
}

void XlibBackend::create_x_window(Own& r, unsigned long target_parent) {
  Display* d = dpy(display());
  XSetWindowAttributes a{};
  a.background_pixel = BlackPixel(d, DefaultScreen(d));
  a.bit_gravity = NorthWestGravity;  // a resize keeps what is there until the next frame
  a.event_mask = ExposureMask | x11::Sight::event_mask();
  unsigned long mask = CWBackPixel | CWBitGravity | CWEventMask;
  if (r.covers_screen) {
    a.override_redirect = True;
    a.event_mask |= KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    mask |= CWOverrideRedirect;
  }
  const Window parent_window = target_parent ? target_parent : DefaultRootWindow(d);
  const IRect& rect = r.rect;
  r.id = XCreateWindow(d, parent_window, rect.left, rect.top, static_cast<unsigned>(rect.width()),
                       static_cast<unsigned>(rect.height()), 0, CopyFromParent, InputOutput, CopyFromParent, mask, &a);
  if (!r.child) {
    set_class(d, r.id);
    const long pid = static_cast<long>(::getpid());
    XChangeProperty(d, r.id, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    r.icon_due = true;
  }
  if (!r.title.empty()) set_utf8_name(d, r.id, r.title);
}

WindowId XlibBackend::create_window(const WindowRequest& request) {
  if (!started_ || shutting_down_ || !request.dialog) return 0;
  const DialogTemplate& t = *request.dialog;
  Display* d = dpy(display());
  auto r = std::make_unique<Own>();
  r->child = (t.style & WS_CHILD) != 0;
  r->parent = request.parent;
  Own* parent_own = nullptr;
  if (request.parent) {
    parent_own = live(request.parent);
    if (!parent_own) {
      if (!watch(request.parent)) return 0;  // the id is no window
      r->foreign_parent = true;
      r->on_root = request.parent == DefaultRootWindow(d);
    }
  } else if (r->child) {
    return 0;  // a child needs its parent
  }
  r->covers_screen = !r->child && (t.style & WS_POPUP) && (t.style & DS_SYSMODAL) && !(t.style & WS_CAPTION);
  // Windows without controls only: the dialogs run on the backend with dialogs. The
  // template's rectangle is in the default dialog units (the rain's window is maximised or
  // sized to its host at once).
  const DialogUnits units{};
  IRect rect = units.rect(t.x, t.y, t.w, t.h);
  if (!r->child && (t.style & DS_CENTER)) rect = centred(primary_screen(), rect.width(), rect.height());
  rect = IRect{rect.left, rect.top, rect.left + std::max(rect.width(), 1), rect.top + std::max(rect.height(), 1)};
  r->surface = std::make_unique<platform::Surface>(rect.width(), rect.height(), 0);
  r->rect = r->normal_rect = rect;
  if (t.caption && *t.caption) r->title = t.caption;

  const WindowId target_parent = r->foreign_parent ? request.parent : parent_own ? parent_own->id : 0;
  if (r->on_root) {
    // A child of the root would be a top-level window above the others: the rain is drawn
    // on the root itself, and the window is only a name.
    r->id = XAllocID(d);
  } else {
    create_x_window(*r, target_parent);
  }
  if (r->on_root) {
    XSelectInput(d, request.parent, StructureNotifyMask | PropertyChangeMask | ExposureMask);
  }
  // Only a window of 32-bit TrueColor pixels takes the surface as it is; others get plain puts.
  const WindowId target = r->on_root ? request.parent : r->id;
  if (presenter_->can_present(target)) {
    r->direct = true;
    r->surface->use_memory(presenter_->memory_for(target));
  }
  Own* raw = r.get();
  windows_[raw->id] = std::move(r);
  if (cursor_count_ < 0 || cursor_shape_ != CursorShape::arrow) apply_cursor();
  if (t.style & WS_VISIBLE) map_own(*raw);
  return raw->id;
}

void XlibBackend::map_own(Own& r) {
  if (r.shown) return;
  r.shown = true;
  Display* d = dpy(display());
  if (r.on_root) {
    r.exposed = true;
    r.surface->damage_all();
  } else if (r.child) {
    XMapWindow(d, r.id);
  } else {
    XMapRaised(d, r.id);
  }
  update_grabs();
}

void XlibBackend::unmap_own(Own& r) {
  if (!r.shown) return;
  r.shown = false;
  Display* d = dpy(display());
  if (r.on_root) {
    XClearWindow(d, r.parent);
  } else {
    XUnmapWindow(d, r.id);
    r.exposed = false;
  }
  XFlush(d);
  update_grabs();
}

IRect XlibBackend::parent_client_rect(const Own& r) {
  if (r.foreign_parent) {
    if (auto it = watched_.find(r.parent); it != watched_.end()) {
      const auto [width, height] = x_.visible_size(it->second.rect.width(), it->second.rect.height());
      return IRect{0, 0, width, height};
    }
    return r.rect;
  }
  if (const Own* p = own(r.parent); p && p->alive) return IRect{0, 0, p->rect.width(), p->rect.height()};
  return r.rect;
}

void XlibBackend::place(Own& r, IRect rect) {
  const int width = std::max(rect.width(), 1), height = std::max(rect.height(), 1);
  const IRect now{rect.left, rect.top, rect.left + width, rect.top + height};
  if (now == r.rect && r.surface->width() == std::max(rect.width(), 0)) return;
  r.rect = now;
  if (!r.on_root)
    XMoveResizeWindow(dpy(display()), r.id, now.left, now.top, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
  const int surface_w = std::max(rect.width(), 0), surface_h = std::max(rect.height(), 0);
  if (r.surface->width() == surface_w && r.surface->height() == surface_h) return;
  give_back_.resized(tick_count());
  r.surface->resize(surface_w, surface_h, 0);
}

bool XlibBackend::is_window(WindowId w) {
  if (shutting_down_) return false;
  if (Own* r = own(w)) return r->alive;
  return watch(w) != nullptr;
}

bool XlibBackend::can_be_seen(WindowId w) {
  if (!is_visible(w)) return false;
  // The root is never covered in the server's reckoning; a window of ours is told by its events.
  if (const Own* r = own(w); r && !r->on_root && sight_.hidden(w)) return false;
  return sight_.display_on(tick_count());
}

bool XlibBackend::is_visible(WindowId w) {
  if (shutting_down_) return false;
  if (Own* r = own(w)) {
    if (!r->alive || !r->shown) return false;
    if (r->on_root || !r->foreign_parent) return true;
    const auto it = watched_.find(r->parent);
    return it != watched_.end() && it->second.alive && it->second.mapped;
  }
  const Watched* s = watch(w);
  return s && s->mapped;
}

void XlibBackend::show_window(WindowId id, int show_command) {
  Own* r = live(id);
  if (!r) {
    if (!watch(id)) return;
    // Another program's window: the first instance's saver window, found by its title.
    if (show_command == SW_SHOWMAXIMIZED) x_.maximize(id);
    else if (show_command != SW_HIDE) x_.raise_and_map(id);
    return;
  }
  switch (show_command) {
    case SW_HIDE: unmap_own(*r); return;
    case SW_SHOWMAXIMIZED:
      if (!r->maximized) r->normal_rect = r->rect;
      r->maximized = true;
      // Maximised is the parent's client area for a child, the primary screen otherwise.
      place(*r, r->child ? parent_client_rect(*r) : primary_screen());
      map_own(*r);
      if (!r->child) XRaiseWindow(dpy(display()), r->id);
      return;
    case SW_SHOWMINIMIZED: minimize(id); return;
    case SW_SHOWNORMAL:
      if (r->maximized) {
        r->maximized = false;
        place(*r, r->normal_rect);
      }
      [[fallthrough]];
    default: map_own(*r); return;
  }
}

void XlibBackend::set_window_pos(WindowId id, int x, int y, int width, int height, std::uint32_t flags) {
  Own* r = live(id);
  if (!r) return;
  IRect now = r->rect;
  if (!(flags & SWP_NOMOVE)) now = IRect{x, y, x + now.width(), y + now.height()};
  if (!(flags & SWP_NOSIZE)) now = IRect{now.left, now.top, now.left + width, now.top + height};
  r->maximized = false;
  place(*r, now);
  if (flags & SWP_SHOWWINDOW) map_own(*r);
  if (!(flags & SWP_NOZORDER) && !r->child && !r->on_root) XRaiseWindow(dpy(display()), r->id);
}

std::optional<IRect> XlibBackend::window_rect(WindowId id) {
  if (Own* r = live(id)) {
    if (!r->child) return r->rect;
    int ox = 0, oy = 0;
    if (r->foreign_parent) {
      const auto it = watched_.find(r->parent);
      if (it == watched_.end() || !it->second.alive) return std::nullopt;
      ox = it->second.root_x;
      oy = it->second.root_y;
    } else if (const auto parent = window_rect(r->parent)) {
      ox = parent->left;
      oy = parent->top;
    }
    return IRect{ox + r->rect.left, oy + r->rect.top, ox + r->rect.right, oy + r->rect.bottom};
  }
  if (own(id) || shutting_down_) return std::nullopt;
  const Watched* s = watch(id);
  if (!s) return std::nullopt;
  return IRect{s->root_x, s->root_y, s->root_x + s->rect.width(), s->root_y + s->rect.height()};
}

void XlibBackend::set_title(WindowId id, const std::string& title) {
  Own* r = live(id);
  if (!r) return;
  r->title = title;
  // A name only, also inside a host: a property, which no window manager is asked about.
  if (!r->on_root) set_utf8_name(dpy(display()), id, title);
}

void XlibBackend::minimize(WindowId id) {
  Own* r = live(id);
  if (!r || r->child || r->covers_screen || !r->shown) return;
  Display* d = dpy(display());
  XIconifyWindow(d, id, DefaultScreen(d));
}

void XlibBackend::destroy_window(WindowId id) {
  Own* r = own(id);
  if (!r || !r->alive) return;
  for (auto& [child_id, child] : windows_)
    if (child->alive && child->parent == id) destroy_window(child_id);
  if (shutting_down_) {
    r->alive = false;
    return;  // the X server takes the windows with the connection
  }
  unmap_own(*r);
  r->alive = false;
  if (!r->on_root) XDestroyWindow(dpy(display()), id);
  r->surface->use_memory({});  // the segment goes with the window
  update_grabs();
}

platform::Surface* XlibBackend::window_surface(WindowId id) {
  Own* r = own(id);
  return r && r->alive ? r->surface.get() : nullptr;
}

WindowId XlibBackend::find_top_level(const std::string& title) {
  if (shutting_down_ || !started_) return 0;
  for (auto& [id, r] : windows_)
    if (r->alive && !r->child && r->title == title) return id;
  return x_.find_by_title(title);
}

void XlibBackend::bring_to_top(WindowId id) {
  if (Own* r = live(id)) {
    if (!r->child) XRaiseWindow(dpy(display()), id);
    return;
  }
  if (!shutting_down_ && started_) x_.raise_and_map(id);
}

void XlibBackend::on_expose(const void* event) {
  const XExposeEvent& x = static_cast<const XEvent*>(event)->xexpose;
  for (auto& [id, r] : windows_) {
    if (!r->alive) continue;
    if (r->on_root && r->parent == x.window && r->shown) {
      // What others uncover of the root the server fills with its background: draw it again.
      r->surface->damage_all();
    } else if (id == x.window) {
      r->exposed = true;
      r->surface->mark_damage(x.x, x.y, x.width, x.height);
    }
  }
}

void XlibBackend::on_configure(const void* event) {
  const XConfigureEvent& c = static_cast<const XEvent*>(event)->xconfigure;
  Display* d = dpy(display());
  if (auto it = watched_.find(c.window); it != watched_.end()) {
    Watched& s = it->second;
    const bool from_root = c.send_event || c.event == DefaultRootWindow(d);
    s.root_x = from_root ? c.x : s.root_x + (c.x - s.rect.left);
    s.root_y = from_root ? c.y : s.root_y + (c.y - s.rect.top);
    s.rect = IRect{c.x, c.y, c.x + c.width, c.y + c.height};
  }
}

void XlibBackend::on_destroy(const void* event) {
  const Window w = static_cast<const XEvent*>(event)->xdestroywindow.window;
  if (auto it = watched_.find(w); it != watched_.end()) it->second.alive = false;
  if (Own* r = own(w); r && r->alive) {
    // The host destroys its window at will, and ours inside with it.
    r->alive = false;
    r->shown = false;
    r->surface->use_memory({});
  }
}

void XlibBackend::on_key(const void* event) {
  const XKeyEvent& key = static_cast<const XEvent*>(event)->xkey;
  Own* r = live(key.window);
  if (!r) return;
  XKeyEvent copy = key;
  const int vk = virtual_key(XLookupKeysym(&copy, 0));
  const bool pressed = key.type == KeyPress;
  const bool alt = (key.state & Mod1Mask) != 0;
  // Alt, F10 and keys pressed with Alt held go the system's way.
  const bool system = alt || vk == VK_MENU || vk == VK_F10;
  const std::uint32_t m = system ? (pressed ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (pressed ? WM_KEYDOWN : WM_KEYUP);
  post_message(Message{r->id, m, static_cast<std::uintptr_t>(vk), 0});
}

void XlibBackend::handle(const void* event) {
  const XEvent& e = *static_cast<const XEvent*>(event);
  Display* d = dpy(display());
  sight_.note(event);
  if (screen_layout_event(event) && e.type != ConfigureNotify) return;
  switch (e.type) {
    case Expose: return on_expose(event);
    case ConfigureNotify: return on_configure(event);
    case MapNotify:
      if (auto it = watched_.find(e.xmap.window); it != watched_.end()) {
        it->second.mapped = true;
        it->second.map_asked.reset();
      }
      return;
    case UnmapNotify:
      if (auto it = watched_.find(e.xunmap.window); it != watched_.end()) {
        it->second.mapped = false;
      }
      if (Own* r = own(e.xunmap.window)) r->exposed = false;
      return;
    case DestroyNotify: return on_destroy(event);
    case PropertyNotify:
      if (e.xproperty.atom == XA_RESOURCE_MANAGER) dpi_.reset();
      return;
    case ClientMessage:
      if (e.xclient.message_type == wm_protocols_ && static_cast<unsigned long>(e.xclient.data.l[0]) == wm_delete_) {
        // Our --window host closed: the rain window goes with it, which ends the run.
        if (auto it = watched_.find(e.xclient.window); it != watched_.end() && it->second.ours)
          XDestroyWindow(d, e.xclient.window);
      }
      return;
    case KeyPress:
    case KeyRelease: return on_key(event);
    case ButtonPress:
    case ButtonRelease: {
      pointer_ = std::pair{e.xbutton.x_root, e.xbutton.y_root};
      pointer_since_ = tick_count();
      Own* r = live(e.xbutton.window);
      const std::uint32_t m = button_message(e.xbutton.button, e.type == ButtonPress);
      if (r && m != 0)
        post_message(Message{r->id, m, button_flags(e.xbutton.state), client_point(e.xbutton.x, e.xbutton.y)});
      return;
    }
    case MotionNotify:
      pointer_ = std::pair{e.xmotion.x_root, e.xmotion.y_root};
      pointer_since_ = tick_count();
      return;
    default: return;
  }
}

void XlibBackend::pump() {
  if (!started_ || shutting_down_) return;
  if (posix::end_signal_received()) exit_process(0);
  Display* d = dpy(display());
  read_connection();
  XEvent e;
  while (XEventsQueued(d, QueuedAlready) > 0) {
    XNextEvent(d, &e);
    if (!presenter_ || !presenter_->take_completion(&e)) handle(&e);
  }
  tell_screen_layout();
  remap_host();
  give_back_.pass(tick_count());
  if (presenter_) presenter_->wait_idle();  // the program draws on the segments next
  if (presenter_ && presenter_->take_lost_puts())
    for (auto& [id, r] : windows_)
      if (r->alive && r->direct) r->surface->damage_all();
  if (cursor_count_ < 0) update_grabs();  // until the grab holds
}

void XlibBackend::read_connection() {
  // Sending and reading are system calls, and the program looks at its queue many times a
  // pass (a thousand times in a row while its window is placed): once a millisecond is
  // enough. (Xlib reads after every flush as well.)
  const auto now = std::chrono::steady_clock::now();
  if (now - last_read_ < kReadEvery) return;
  last_read_ = now;
  XEventsQueued(dpy(display()), QueuedAfterFlush);
}

void XlibBackend::remap_host() {
  // A window manager that starts just as our window is mapped can drop the request with
  // the rest of its start-up events: asked again until the window shows.
  const std::uint32_t now = tick_count();
  for (auto& [id, w] : watched_) {
    if (!w.ours || !w.alive || !w.map_asked || now - *w.map_asked < kRemapMs) continue;
    w.map_asked = now;
    XMapWindow(dpy(display()), id);
  }
}

void XlibBackend::present(WindowId id, std::span<const Rect> damage) {
  if (!started_ || shutting_down_) return;
  Own* r = live(id);
  // Until the window is exposed nothing shows; its exposure damages what it shows then.
  if (!r || !r->shown || !r->exposed) return;
  const int dx = r->on_root ? r->rect.left : 0, dy = r->on_root ? r->rect.top : 0;
  const WindowId target = r->on_root ? r->parent : r->id;
  for (const platform::Rect& d : damage) {
    if (r->direct) presenter_->put(target, *r->surface, d, dx, dy);
    else if (!x_.put_pixels(target, r->surface->data(), r->surface->width(), r->surface->height(), d.x, d.y, d.w, d.h,
                            dx, dy)) {
      end_unless_gone(target);
      return;
    }
  }
  if (r->direct) presenter_->flush();
}

void XlibBackend::end_unless_gone(WindowId target) {
  const std::string why = x_.put_failure(target);
  if (why.empty()) return;
  std::fputs(why.c_str(), stderr);
  exit_process(1);
}

bool XlibBackend::peek_message(Message& out) {
  pump();
  return queue_.peek(out);
}

bool XlibBackend::take_message(Message& out) {
  if (queue_.empty()) pump();
  return queue_.take(out);
}

void XlibBackend::post_message(const Message& m) { queue_.post(m); }

}  // namespace platform::xlib
