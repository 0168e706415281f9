// What we ask of the X server directly, where a toolkit (Qt) has no API: the state of windows that are
// not ours (a host's preview area, the first instance's saver window), a search of the
// top-level windows by title, and raising, maximising and restacking them. The calls
// never let an X error end the process: a window that has gone reads as gone.
//
// Xlib has one error handler for the whole process, and a toolkit (Qt) puts its own in place
// of ours after we connect: a check of our requests therefore installs our handler around
// itself (ErrorTrap), so its errors are seen whatever handler is in place otherwise.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/pixel_format.h"

namespace platform::x11 {

using WindowXid = unsigned long;  // an X window id; 0: none

struct WindowState {
  bool viewable = false;  // mapped, and every ancestor mapped too
  bool mapped = false;
  bool override_redirect = false;
  int x = 0, y = 0;            // relative to the parent
  int width = 0, height = 0;   // inside the border
  int root_x = 0, root_y = 0;  // the origin in screen coordinates
};

// Why the display could not be opened, one line without the program name: the variable that
// names it when it is unset or empty, else the display it names.
std::string display_failure(const char* display_variable);

// Makes the loss of any Xlib connection of the process (ours or a toolkit's) end the process with
// status 1 through exit(), so the end-of-process hooks see it; Xlib would end it anyway.
void end_process_on_connection_loss();
// Whether an Xlib connection of the process has broken.
bool connection_lost();

class Connection;

// What failed of our requests: the request's major opcode and the error code.
struct RequestError {
  int request = 0;
  int code = 0;
};

// While it lives, the errors of the connection's requests come to a handler of ours (the one
// in place before comes back at the end; another connection's errors go on to it meanwhile).
class ErrorTrap {
 public:
  enum class Start { after_sync, now };
  // after_sync: earlier requests are answered first, so only those made from here on count
  // (one round trip); now: whatever arrives while it lives counts, at no cost.
  explicit ErrorTrap(Connection& connection, Start start = Start::after_sync);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits until the server has answered every request made so far; whether one of them failed
  // since the trap was set (or since the last call).
  bool failed();
  // The errors seen so far without waiting, and forgets them.
  std::vector<RequestError> take();

 private:
  Connection& connection_;
  void* previous_ = nullptr;  // the handler in place before
};

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool open();  // connects to $DISPLAY once; false when there is no X server
  bool is_open() const { return display_ != nullptr; }
  WindowXid root();                          // the default screen's root window; 0 when not open
  void* native() const { return display_; }  // the Display*, for the presenter
  // How much of a host window of width x height can be on screen at once: no more than the
  // root's size. A larger host (32767 x 32767) gets the rain at the screen's size, not
  // gigabytes of pixels nobody can see.
  struct Size {
    int width = 0, height = 0;
  };
  Size visible_size(int width, int height);

  std::optional<WindowState> state(WindowXid w);  // nullopt: not a window (any more)
  // The top-level window with this WM_NAME or _NET_WM_NAME, the topmost first; a window
  // manager's frame is looked through to its client. 0 when there is none.
  WindowXid find_by_title(const std::string& title, WindowXid skip = 0);
  std::string title(WindowXid w);
  // Drawing straight on a window (another client's, such as the root, or one whose visual the
  // presenter cannot take): of 0x00RRGGBB pixels, `stride` a row, the part (x, y, width,
  // height) goes to (x + dx, y + dy) in w, converted to the visual's colour masks where they
  // differ. False when the window is gone or its visual is no TrueColor one (a palette).
  bool put_pixels(WindowXid w, const std::uint32_t* pixels, int stride, int rows, int x, int y, int width, int height,
                  int dx, int dy);
  // After a false put_pixels: the line that says why when the window is still there (nothing
  // will ever show in it), empty when it has gone (the run's window test ends the run then).
  std::string put_failure(WindowXid w);
  // Exposure of such a window: select it once, then take the areas to draw again.
  struct Area {
    int x, y, width, height;
  };
  void watch_exposures(WindowXid w);
  std::vector<Area> take_exposures(WindowXid w);
  void clear(WindowXid w);  // back to the window's background
  // The window shows its parent's pointer (no cursor of its own).
  void inherit_cursor(WindowXid w);
  void raise_and_map(WindowXid w);
  void maximize(WindowXid w);
  // Puts the top-level window w directly below the top-level ancestor (frame) of `above`.
  void stack_below(WindowXid w, WindowXid above);
  // How many places the top-level ancestor of a is above that of b among the root's children
  // (1: directly above; negative: below); nothing when either is gone or they are the same.
  std::optional<int> places_above(WindowXid a, WindowXid b);
  bool window_manager_running();
  // The resource database text that xrdb set on the first screen's root window, read now.
  std::string resource_text();
  void sync();

 private:
  void put_converted(WindowXid w, void* visual, int depth, const ColourMasks& masks, const std::uint32_t* pixels,
                     int stride, int rows, int x, int y, int width, int height, int dx, int dy);
  WindowXid top_level_of(WindowXid w);
  WindowXid search(WindowXid parent, const std::string& title, WindowXid skip, int depth);
  unsigned long atom(const char* name);
  // A client message to the root window, as window managers take requests.
  void ask_window_manager(WindowXid w, const char* request, std::initializer_list<long> data);

  void* display_ = nullptr;  // Display*, kept opaque so no Xlib macro leaks into toolkit code
  bool tried_ = false;
};

}  // namespace platform::x11
