// Whether the X server shows anything of our windows: each window's map and visibility state
// from its events, and the display's power (DPMS), asked at most once a second since no
// event tells of it. Used by both X11 backends to stop the rain while nobody can see it.
#pragma once

#include <cstdint>
#include <map>

#include "platform/x11/x11_display.h"

namespace platform::x11 {

class Sight {
 public:
  explicit Sight(Connection& x) : x_(x) {}

  // The events a followed window selects (structure and visibility changes).
  static long event_mask();
  // Selects the visibility changes of a window of another client (a toolkit's, which knows
  // its own mapping) for this connection.
  void follow(WindowXid w);
  // A map, unmap, visibility or destroy event of any window; other events are ignored.
  void note(const void* event);
  // Takes the visibility events of this connection's queue and notes them.
  void take_events();
  // Unmapped or wholly covered, as the window's events told (unknown windows: neither).
  bool hidden(WindowXid w) const;
  // The display's power is on (or the server has no DPMS); asked again once kAskMs have passed.
  bool display_on(std::uint32_t now);
  // While the display is off nothing but asking tells that it is on again (input wakes the
  // rain at once): how soon to ask.
  static constexpr std::uint32_t kAskMs = 1000;

 private:
  struct State {
    bool unmapped = false;
    bool covered = false;
  };
  Connection& x_;
  std::map<WindowXid, State> windows_;
  bool dpms_checked_ = false;
  bool dpms_ = false;
  bool display_on_ = true;
  std::uint32_t asked_ = 0;
};

}  // namespace platform::x11
