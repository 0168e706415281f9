// After a window is resized, the heap keeps what the old sizes took (old rows, a toolkit's
// events of a resize storm, which it may still be working through): it goes back to the
// system once the size has held for a moment, and a few times more while the last resize is
// recent, never at every step of a storm.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::posix {

class HeapGiveBack {
 public:
  static constexpr std::uint32_t kSettledMs = 300;  // the first give-back after the last resize
  static constexpr std::uint32_t kEveryMs = 1000;   // the next ones
  static constexpr std::uint32_t kFollowMs = 5000;  // how long after the last resize

  // A window's pixels changed size.
  void resized(std::uint32_t now) { last_resize_ = now; }
  // Called every pass.
  void pass(std::uint32_t now);

 private:
  std::optional<std::uint32_t> last_resize_;
  std::optional<std::uint32_t> last_give_back_;
};

}  // namespace platform::posix
