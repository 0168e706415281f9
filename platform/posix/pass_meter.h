// Measurement and test hooks of a backend, off unless their variables are set:
// VELTRANE_QT_PASS_LOG names a file that gets the pass count and the milliseconds since the
// first pass, every 100 passes and at the end; after VELTRANE_QT_SNAPSHOT_AFTER passes the
// rain window's pixels go to the file VELTRANE_QT_SNAPSHOT (width, height, then 0x00RRGGBB
// words) and the process stops itself.
#pragma once

#include <cstdint>
#include <string>

#include "platform/surface.h"

namespace platform::posix {

class PassMeter {
 public:
  PassMeter();  // reads the variables
  // One pass of the run loop, at `now` ms; true when the snapshot is due now.
  bool count(std::uint32_t now);
  void write_log(std::uint32_t now);
  bool wants_snapshot() const { return !snapshot_file_.empty(); }
  // Writes the surface's pixels to the snapshot file, then stops the process (SIGSTOP).
  void snapshot(const platform::Surface& s);

 private:
  std::string pass_log_;
  std::uint64_t passes_ = 0;
  std::uint32_t first_pass_tick_ = 0;
  std::string snapshot_file_;
  std::uint64_t snapshot_after_ = 0;
};

}  // namespace platform::posix
