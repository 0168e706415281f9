// Measuring aid: the least a program can do to show a rain like ours at 100 passes a second
// through MIT-SHM, with no rain worked out. Each pass it waits for the server to have read the
// last one's pixels (its completion event), writes N cell-sized blocks of new pixels at spots
// that move, puts each block with its own request (the last asking for completion), flushes,
// and sleeps until the next 10 ms tick. Its CPU, and its X server's, are the floor under any
// such program's. Window as the saver's: screen-sized, override-redirect, black.
// With --server the pixels stay in the server instead: the cell images are put once into a
// pixmap, and each pass copies N cells from it into a window-sized back pixmap (what an
// exposure would be repainted from) and from there to the window, two requests a cell, no
// shared memory: the figures of a program that keeps its strips and window pixels there.
// Usage: present_floor [--rects N] [--cell WxH] [--window-id ID] [--server]   (defaults 41 and
// 13x18, the saver's average pass at its defaults on 1920 x 1080; with a window id it draws in
// that window, as a hack in its host's). Writes VELTRANE_QT_PASS_LOG as the program does. Ends
// on SIGTERM or SIGINT.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "res/sheet_geometry.h"

namespace {

volatile std::sig_atomic_t ending = 0;
void end(int) { ending = 1; }

std::uint64_t ms_since(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec - start.tv_sec) * 1000 +
         static_cast<std::uint64_t>((now.tv_nsec - start.tv_nsec) / 1000000);
}

void write_log(const char* log, unsigned long passes, std::uint64_t ms) {
  if (!log) return;
  const std::string part = std::string(log) + ".part";
  if (std::FILE* f = std::fopen(part.c_str(), "w")) {
    std::fprintf(f, "passes %lu\nmilliseconds %llu\n", passes, static_cast<unsigned long long>(ms));
    std::fclose(f);
    std::rename(part.c_str(), log);
  }
}

void usage() { std::fprintf(stderr, "usage: present_floor [--rects N] [--cell WxH] [--window-id ID] [--server]\n"); }

// The next 10 ms tick after `next`.
void advance(timespec& next) {
  next.tv_nsec += 10'000'000;
  if (next.tv_nsec >= 1'000'000'000) {
    next.tv_nsec -= 1'000'000'000;
    ++next.tv_sec;
  }
}

struct Spot {
  int x, y;
  std::uint32_t colour;
};

// A cell's spot and colour from the running seed.
Spot next_spot(std::uint32_t& seed, int w, int h, int cw, int ch) {
  seed = seed * 1103515245u + 12345u;
  return {static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(w - cw + 1)),
          static_cast<int>((seed >> 4) % static_cast<std::uint32_t>(h - ch + 1)), 0x0000FF00u ^ (seed & 0x3F3F3Fu)};
}

void fill_cell(XImage* image, const Spot& s, int cw, int ch) {
  for (int row = 0; row < ch; ++row) {
    auto* p =
        reinterpret_cast<std::uint32_t*>(image->data + static_cast<long>(s.y + row) * image->bytes_per_line) + s.x;
    for (int col = 0; col < cw; ++col) p[col] = s.colour ^ static_cast<std::uint32_t>(col);
  }
}

struct Options {
  int rects = 41, cw = 13, ch = 18;
  unsigned long host = 0;
  bool server = false;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (std::strcmp(argv[i], "--server") == 0) o.server = true;
    else if (has_value && std::strcmp(argv[i], "--rects") == 0) o.rects = std::atoi(argv[++i]);
    else if (has_value && std::strcmp(argv[i], "--cell") == 0) {
      if (std::sscanf(argv[++i], "%dx%d", &o.cw, &o.ch) != 2) return false;
    } else if (has_value && std::strcmp(argv[i], "--window-id") == 0) o.host = std::strtoul(argv[++i], nullptr, 0);
    else return false;
  }
  return o.rects >= 0 && o.cw >= 1 && o.ch >= 1;
}

// The cell images the size of a glyph strip (--server).
constexpr int kSheetW = sheet::kWidth, kSheetH = sheet::kHeight;

class Floor {
 public:
  Floor(Display* d, const Options& o) : d_(d), o_(o), screen_(DefaultScreen(d)) {}

  bool open() {
    w_ = DisplayWidth(d_, screen_);
    h_ = DisplayHeight(d_, screen_);
    win_ = o_.host;
    if (o_.host != 0) {
      XWindowAttributes wa{};
      if (!XGetWindowAttributes(d_, win_, &wa)) return false;
      w_ = wa.width;
      h_ = wa.height;
    }
    if (o_.cw > w_ || o_.ch > h_ || (o_.server && (o_.cw > kSheetW || o_.ch > kSheetH))) return false;
    if (o_.host == 0) {
      XSetWindowAttributes a{};
      a.override_redirect = True;
      a.background_pixel = BlackPixel(d_, screen_);
      win_ = XCreateWindow(d_, RootWindow(d_, screen_), 0, 0, static_cast<unsigned>(w_), static_cast<unsigned>(h_), 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
      XMapRaised(d_, win_);
    }
    XGCValues gv{};
    gv.graphics_exposures = False;
    gc_ = XCreateGC(d_, win_, GCGraphicsExposures, &gv);
    return o_.server ? open_server() : open_shm();
  }

  // One pass: the last one's pixels read by the server, then this one's cells shown.
  void pass(std::uint32_t& seed) {
    XEvent e;
    while (pending_) {
      if (XCheckTypedEvent(d_, completion_, &e)) pending_ = false;
      else XPeekEvent(d_, &e);
    }
    const auto uw = static_cast<unsigned>(o_.cw), uh = static_cast<unsigned>(o_.ch);
    const int columns = kSheetW / o_.cw, cells = columns * (kSheetH / o_.ch);
    for (int r = 0; r < o_.rects; ++r) {
      const Spot s = next_spot(seed, w_, h_, o_.cw, o_.ch);
      if (o_.server) {
        const int cell = static_cast<int>(seed % static_cast<std::uint32_t>(cells));
        XCopyArea(d_, sheet_, back_, gc_, cell % columns * o_.cw, cell / columns * o_.ch, uw, uh, s.x, s.y);
        XCopyArea(d_, back_, win_, gc_, s.x, s.y, uw, uh, s.x, s.y);
        continue;
      }
      fill_cell(image_, s, o_.cw, o_.ch);
      const bool last = r + 1 == o_.rects;
      XShmPutImage(d_, win_, gc_, image_, s.x, s.y, s.x, s.y, uw, uh, last ? True : False);
      pending_ = pending_ || last;
    }
    XFlush(d_);
  }

  void close() {
    if (!o_.server) XShmDetach(d_, &info_);
    XCloseDisplay(d_);
    if (!o_.server) shmdt(info_.shmaddr);
  }

 private:
  // The window's pixels in a shared segment the server reads.
  bool open_shm() {
    if (!XShmQueryExtension(d_)) return false;
    image_ = XShmCreateImage(d_, DefaultVisual(d_, screen_), depth(), ZPixmap, nullptr, &info_,
                             static_cast<unsigned>(w_), static_cast<unsigned>(h_));
    if (!image_ || image_->bits_per_pixel != 32) return false;
    info_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(h_),
                         IPC_CREAT | 0600);
    if (info_.shmid < 0) return false;
    info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
    info_.readOnly = True;
    if (!XShmAttach(d_, &info_)) return false;
    XSync(d_, False);
    shmctl(info_.shmid, IPC_RMID, nullptr);
    completion_ = XShmGetEventBase(d_) + ShmCompletion;
    return true;
  }

  // The cell images and the window's back pixmap in the server.
  bool open_server() {
    XImage* sheet = XCreateImage(d_, DefaultVisual(d_, screen_), depth(), ZPixmap, 0, nullptr, kSheetW, kSheetH, 32, 0);
    if (!sheet || sheet->bits_per_pixel != 32) return false;
    sheet->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(sheet->bytes_per_line) * kSheetH, 1));
    if (!sheet->data) return false;
    std::uint32_t seed = 7;
    for (int y = 0; y + o_.ch <= kSheetH; y += o_.ch)
      for (int x = 0; x + o_.cw <= kSheetW; x += o_.cw)
        fill_cell(sheet, {x, y, next_spot(seed, w_, h_, o_.cw, o_.ch).colour}, o_.cw, o_.ch);
    sheet_ = XCreatePixmap(d_, win_, kSheetW, kSheetH, depth());
    back_ = XCreatePixmap(d_, win_, static_cast<unsigned>(w_), static_cast<unsigned>(h_), depth());
    XPutImage(d_, sheet_, gc_, sheet, 0, 0, 0, 0, kSheetW, kSheetH);
    XSetForeground(d_, gc_, BlackPixel(d_, screen_));
    XFillRectangle(d_, back_, gc_, 0, 0, static_cast<unsigned>(w_), static_cast<unsigned>(h_));
    XDestroyImage(sheet);  // its pixels are the server's now
    XSync(d_, False);
    return true;
  }

  unsigned depth() const { return static_cast<unsigned>(DefaultDepth(d_, screen_)); }

  Display* d_;
  Options o_;
  int screen_;
  int w_ = 0, h_ = 0;
  Window win_ = 0;
  GC gc_{};
  XShmSegmentInfo info_{};
  XImage* image_ = nullptr;
  int completion_ = 0;
  bool pending_ = false;
  Pixmap sheet_ = 0, back_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    usage();
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "present_floor: cannot open the display\n");
    return 2;
  }
  std::signal(SIGTERM, end);
  std::signal(SIGINT, end);
  Floor floor(d, o);
  if (!floor.open()) {
    std::fprintf(stderr, "present_floor: cannot set up the window%s\n", o.server ? "" : " (needs MIT-SHM)");
    return 2;
  }
  const char* log = std::getenv("VELTRANE_QT_PASS_LOG");
  timespec start{}, next{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  next = start;
  unsigned long passes = 0;
  std::uint32_t seed = 1;
  while (!ending) {
    floor.pass(seed);
    if (++passes % 100 == 0) write_log(log, passes, ms_since(start));
    advance(next);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
  write_log(log, passes, ms_since(start));
  floor.close();
  return 0;
}
