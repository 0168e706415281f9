// Presents the surfaces of the rain windows straight to their X windows: the surface's
// pixels live in an MIT-SHM segment and each damaged rectangle goes out with XShmPutImage;
// XPutImage where the extension is missing or a segment cannot be made (a remote display), and
// from the moment the server refuses segments (a one-line note on standard error then).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/surface.h"
#include "platform/x11/x11_display.h"

namespace platform::x11 {

class Presenter {
 public:
  enum class Path { none, shared_memory, plain };

  // Checks the server's extension once; VELTRANE_X11_NO_SHM=1 forces the plain path.
  explicit Presenter(Connection& connection);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Whether the window's pixels take the surface's 0x00RRGGBB words as they are (a 24-bit
  // TrueColor visual with 32 bits a pixel, in the host's byte order).
  bool can_present(WindowXid w);
  // The memory for a surface shown in w: a segment the server has attached, or nothing
  // (the surface keeps its own and goes out with XPutImage).
  platform::PixelMemorySource memory_for(WindowXid w);

  // Puts the rectangle r of the surface at the same place in the window, or shifted by
  // (dx, dy) (a surface drawn on a larger window, such as the root); clipped to the surface.
  void put(WindowXid w, const platform::Surface& s, platform::Rect r, int dx = 0, int dy = 0);
  // Sends what was put. Call wait_idle() before the surfaces are drawn on again.
  void flush();
  // Returns once the server has read every segment it was given (at once when it has).
  void wait_idle();
  // Whether e (an XEvent) is one of this presenter's completion events; it is then counted,
  // for one who reads the queue in order rather than leave these events in it.
  bool take_completion(const void* e);

  Path path() const;  // the path a newly made surface takes
  // Whether puts were lost since the last call (the server refused their segments): the
  // surfaces shown through this presenter are to be put whole again.
  bool take_lost_puts();

 private:
  static constexpr long long kFillFrom = 65536;  // pixels: below this a put is cheap anyway
  static constexpr int kCompletionWaitMs = 100;
  struct Segment;
  struct Held {  // the latest segment put, sent with its completion event by flush()
    WindowXid window = 0;
    Segment* segment = nullptr;
    platform::Rect rect;
    int dx = 0, dy = 0;
  };
  void* gc_for(WindowXid w, int depth);
  void send(const Held& put, bool completion);
  void await_completions();  // of the puts sent
  bool refuses_segments(const RequestError& error) const;
  void refused();  // from now on plain puts, also of the surfaces in segments

  Connection& connection_;
  bool shm_ = false;
  int shm_opcode_ = -1, shm_error_base_ = -1;
  bool lost_puts_ = false;
  int completion_type_ = -1;
  // Only the last put of a batch asks for a completion event: the server handles a
  // connection's requests in order, so it has read every segment once that one is done.
  std::optional<Held> held_;
  int pending_ = 0;     // completion events still to come
  void* gc_ = nullptr;  // one GC per depth is enough; these windows share the root's depth
  int gc_depth_ = 0;
};

}  // namespace platform::x11
