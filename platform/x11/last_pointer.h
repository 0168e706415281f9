// The pointer's last known position, taken from the pointer events a backend receives, so
// that asking for it every pass of the run loop costs no round trip to the X server. Only
// when no event has come for a while (the pointer still, or over a window not ours) is the
// server asked again.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::x11 {

struct PointerAt {
  int x = 0, y = 0;  // screen pixels
  bool operator==(const PointerAt&) const = default;
};

// When the last known position must be asked for anew.
class LastPointer {
 public:
  static constexpr std::uint32_t kRefreshMs = 250;

  void seen(PointerAt at, std::uint32_t now) {
    at_ = at;
    since_ = now;
  }
  // The known position, or nullopt when it is missing or older than kRefreshMs (tick wrap safe).
  std::optional<PointerAt> fresh(std::uint32_t now) const {
    if (!at_ || now - since_ > kRefreshMs) return std::nullopt;
    return at_;
  }

 private:
  std::optional<PointerAt> at_;
  std::uint32_t since_ = 0;
};

}  // namespace platform::x11
