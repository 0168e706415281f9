// MIT-SHM and plain-image presenting of surfaces on our own Xlib connection.
#include "platform/x11/x11_presenter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/x11/pixel_format.h"

namespace platform::x11 {

namespace {
Display* dpy(Connection& c) { return static_cast<Display*>(c.native()); }

bool forced_plain() {
  const char* v = std::getenv("VELTRANE_X11_NO_SHM");
  return v && *v && std::strcmp(v, "0") != 0;
}

// Whether every pixel of r (inside s) has one colour, which it then holds.
bool uniform(const platform::Surface& s, const platform::Rect& r, std::uint32_t& colour) {
  if (const auto solid = s.solid()) {  // known without reading megabytes
    colour = *solid;
    return true;
  }
  const std::uint32_t* rows = s.data();
  colour = rows[static_cast<std::size_t>(r.y) * static_cast<std::size_t>(s.width()) + static_cast<std::size_t>(r.x)];
  for (int y = r.y; y < r.y + r.h; ++y) {
    const std::uint32_t* p = rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width());
    for (int x = r.x; x < r.x + r.w; ++x)
      if (p[x] != colour) return false;
  }
  return true;
}

int bits_per_pixel(Display* d, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(d, &count);
  int bpp = 0;
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == depth) bpp = formats[i].bits_per_pixel;
  if (formats) XFree(formats);
  return bpp;
}
}  // namespace

// A segment both we and the server have attached, holding one surface's pixels.
struct Presenter::Segment final : platform::PixelMemory {
  Presenter* owner = nullptr;
  XShmSegmentInfo info{};
  XImage* image = nullptr;

  std::uint32_t* pixels() override { return reinterpret_cast<std::uint32_t*>(info.shmaddr); }
  bool zeroed() const override { return true; }  // a new segment is all zeros

  ~Segment() override {
    Display* d = dpy(owner->connection_);
    // The server may still be reading the segment for an earlier put.
    owner->wait_idle();
    if (info.shmaddr) {
      XShmDetach(d, &info);
      XFlush(d);
      shmdt(info.shmaddr);
    }
    if (image) {
      image->data = nullptr;
      XDestroyImage(image);
    }
  }
};

Presenter::Presenter(Connection& connection) : connection_(connection) {
  Display* d = dpy(connection_);
  if (!d) return;
  int major = 0, minor = 0, opcode = 0, event = 0, error = 0;
  Bool pixmaps = False;
  // Asked by name first: Xlib's own lookup complains on stderr when the extension is missing.
  if (!forced_plain() && XQueryExtension(d, "MIT-SHM", &opcode, &event, &error) &&
      XShmQueryVersion(d, &major, &minor, &pixmaps)) {
    shm_ = true;
    shm_opcode_ = opcode;
    shm_error_base_ = error;
    completion_type_ = XShmGetEventBase(d) + ShmCompletion;
  }
}

Presenter::~Presenter() {
  if (gc_) XFreeGC(dpy(connection_), static_cast<GC>(gc_));
}

Presenter::Path Presenter::path() const {
  if (!connection_.is_open()) return Path::none;
  return shm_ ? Path::shared_memory : Path::plain;
}

bool Presenter::can_present(WindowXid w) {
  Display* d = dpy(connection_);
  if (!d || w == 0) return false;
  ErrorTrap trap(connection_);  // errors of earlier requests are not this one's
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a) || trap.failed() || !a.visual) return false;
  const Visual* v = a.visual;
  const bool host_lsb = std::endian::native == std::endian::little;
  // Depth 24 only: on a 32-bit visual the zero top byte would be a transparent alpha.
  return v->c_class == TrueColor && a.depth == 24 &&
         is_surface_layout(ColourMasks{v->red_mask, v->green_mask, v->blue_mask}) && bits_per_pixel(d, a.depth) == 32 &&
         (ImageByteOrder(d) == LSBFirst) == host_lsb;
}

platform::PixelMemorySource Presenter::memory_for(WindowXid w) {
  Display* d = dpy(connection_);
  if (!shm_ || !d) return {};
  ErrorTrap window_check(connection_);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a) || window_check.failed()) return {};
  Visual* visual = a.visual;
  const int depth = a.depth;
  return [this, visual, depth](int width, int height) -> std::unique_ptr<platform::PixelMemory> {
    if (!shm_) return nullptr;  // refused since
    Display* display = dpy(connection_);
    auto s = std::make_unique<Segment>();
    s->owner = this;
    s->image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &s->info,
                               static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!s->image || s->image->bytes_per_line != width * 4) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(s->image->bytes_per_line) * static_cast<std::size_t>(height);
    s->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (s->info.shmid < 0) return nullptr;
    void* at = shmat(s->info.shmid, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
      shmctl(s->info.shmid, IPC_RMID, nullptr);
      return nullptr;
    }
    s->info.shmaddr = s->image->data = static_cast<char*>(at);
    s->info.readOnly = True;
    // A server on another machine, or one that takes the client for remote (a TCP display,
    // another user, another IPC namespace), refuses the attach: the error says so.
    ErrorTrap trap(connection_);
    const bool attached = XShmAttach(display, &s->info) && !trap.failed();
    // Marked for removal now: the kernel frees it once both sides have let go, even after a crash.
    shmctl(s->info.shmid, IPC_RMID, nullptr);
    if (!attached) {
      shmdt(at);
      s->info.shmaddr = nullptr;
      refused();
      return nullptr;
    }
    return s;
  };
}

void* Presenter::gc_for(WindowXid w, int depth) {
  Display* d = dpy(connection_);
  if (gc_ && gc_depth_ == depth) return gc_;
  if (gc_) XFreeGC(d, static_cast<GC>(gc_));
  XGCValues values{};
  values.graphics_exposures = False;  // a put from a segment needs no exposure events
  gc_ = XCreateGC(d, w, GCGraphicsExposures, &values);
  gc_depth_ = depth;
  return gc_;
}

void Presenter::put(WindowXid w, const platform::Surface& s, platform::Rect r, int dx, int dy) {
  Display* d = dpy(connection_);
  if (!d || w == 0 || !platform::clip_rect(r.x, r.y, r.w, r.h, s.width(), s.height())) return;
  // A large rectangle of one colour (a whole window cleared) is filled by the server: it
  // need not read megabytes of pixels, nor fault in a fresh segment's pages to do it.
  std::uint32_t colour = 0;
  if (static_cast<long long>(r.w) * r.h >= kFillFrom && uniform(s, r, colour)) {
    GC gc = static_cast<GC>(gc_for(w, 24));
    XSetForeground(d, gc, colour);
    XFillRectangle(d, w, gc, r.x + dx, r.y + dy, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
    return;
  }
  auto* segment = dynamic_cast<Segment*>(s.memory());
  if (segment && shm_) {
    if (held_) send(*held_, false);
    held_ = Held{w, segment, r, dx, dy};
    return;
  }
  GC gc = static_cast<GC>(gc_for(w, 24));
  // The plain path: an image header over the surface's own pixels; Xlib copies them into the request.
  XImage image{};
  image.width = s.width();
  image.height = s.height();
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(s.data()));
  image.byte_order = ImageByteOrder(d);
  image.bitmap_unit = 32;
  image.bitmap_bit_order = BitmapBitOrder(d);
  image.bitmap_pad = 32;
  image.depth = 24;
  image.bytes_per_line = s.width() * 4;
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0x00FF00;
  image.blue_mask = 0x0000FF;
  if (!XInitImage(&image)) return;
  XPutImage(d, w, gc, &image, r.x, r.y, r.x + dx, r.y + dy, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
}

void Presenter::send(const Held& put, bool completion) {
  Display* d = dpy(connection_);
  GC gc = static_cast<GC>(gc_for(put.window, put.segment->image->depth));
  const platform::Rect& r = put.rect;
  XShmPutImage(d, put.window, gc, put.segment->image, r.x, r.y, r.x + put.dx, r.y + put.dy, static_cast<unsigned>(r.w),
               static_cast<unsigned>(r.h), completion ? True : False);
  if (completion) ++pending_;
}

void Presenter::flush() {
  Display* d = dpy(connection_);
  if (!d) return;
  if (held_) {
    send(*held_, true);
    held_.reset();
  }
  XFlush(d);
}

bool Presenter::take_completion(const void* e) {
  if (!shm_ || static_cast<const XEvent*>(e)->type != completion_type_) return false;
  if (pending_ > 0) --pending_;
  return true;
}

void Presenter::wait_idle() {
  Display* d = dpy(connection_);
  if (!d) return;
  if (held_) flush();
  if (pending_ == 0) return;
  // What the server answers meanwhile is looked at for the puts' errors, whatever handler is in place.
  ErrorTrap trap(connection_, ErrorTrap::Start::now);
  await_completions();
  for (const RequestError& error : trap.take())
    if (refuses_segments(error)) refused();
}

void Presenter::await_completions() {
  Display* d = dpy(connection_);
  XEvent e;
  // The server's event comes without being asked for: waited for as it arrives (a busy
  // server may be late), for at most kCompletionWaitMs.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCompletionWaitMs);
  for (;;) {
    while (pending_ > 0 && XCheckTypedEvent(d, completion_type_, &e)) --pending_;
    if (pending_ == 0) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd connection{ConnectionNumber(d), POLLIN, 0};
    if (::poll(&connection, 1, static_cast<int>(left.count()) + 1) <= 0) break;
  }
  // Still not done (a put failed, a window gone, and never completes): once the round trip
  // is back, the server has handled every put before it.
  XSync(d, False);
  while (XCheckTypedEvent(d, completion_type_, &e)) {
  }
  pending_ = 0;
}

bool Presenter::refuses_segments(const RequestError& error) const {
  // A put to a window gone is the host's doing (BadDrawable, BadWindow); a segment the server
  // will not read (BadShmSeg, BadAccess) means shared memory does not work here.
  return shm_ && error.request == shm_opcode_ && (error.code == shm_error_base_ + BadShmSeg || error.code == BadAccess);
}

void Presenter::refused() {
  if (!shm_) return;
  shm_ = false;
  lost_puts_ = true;  // what went out in segments did not show
  std::fputs("veltrane: the X server refuses shared memory (MIT-SHM): drawing with plain image requests\n", stderr);
}

bool Presenter::take_lost_puts() { return std::exchange(lost_puts_, false); }

}  // namespace platform::x11
