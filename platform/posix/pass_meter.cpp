/*
 * Counts the passes of a run loop and, when environment variables name the files, logs the count
 * with its elapsed time and dumps a surface's pixels. count() drives it: it returns early when no
 * file is named, and its true result tells the caller that snapshot() is due. Both outputs go to a
 * .part file that is renamed once closed, so a reader of the final name does not meet one still
 * being written.
 */
#include "platform/posix/pass_meter.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace platform::posix {

PassMeter::PassMeter() {
  if (const char* log = std::getenv("VELTRANE_QT_PASS_LOG")) pass_log_ = log;
  if (const char* file = std::getenv("VELTRANE_QT_SNAPSHOT")) snapshot_file_ = file;
  if (const char* after = std::getenv("VELTRANE_QT_SNAPSHOT_AFTER"))
    snapshot_after_ = std::strtoull(after, nullptr, 10);
}

bool PassMeter::count(std::uint32_t now) {
  if (pass_log_.empty() && snapshot_file_.empty()) return false;
  if (passes_++ == 0) first_pass_tick_ = now;
  // Once a second as well, so a measurement can take the rate over any stretch of the run.
  if (passes_ % 100 == 0) write_log(now);
  // passes_ is at least 1 here, so a threshold of 0 never matches.
  return !snapshot_file_.empty() && passes_ == snapshot_after_;
}

void PassMeter::write_log(std::uint32_t now) {
  if (pass_log_.empty() || passes_ == 0) return;
  const std::string part = pass_log_ + ".part";
  {
    std::ofstream out(part);
    // Unsigned subtraction survives a wrap of the tick: from 0xFFFFFFF0 to 0x10 gives 32.
    out << "passes " << passes_ << "\nmilliseconds " << (now - first_pass_tick_) << "\n";
  }
  std::rename(part.c_str(), pass_log_.c_str());
}

void PassMeter::snapshot(const platform::Surface& s) {
  {
    std::ofstream out(snapshot_file_ + ".part", std::ios::binary);
    const std::int32_t size[2] = {s.width(), s.height()};
    out.write(reinterpret_cast<const char*>(size), sizeof size);
    out.write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.width()) * s.height() * 4);
  }
  std::rename((snapshot_file_ + ".part").c_str(), snapshot_file_.c_str());
  std::raise(SIGSTOP);
}

}  // namespace platform::posix
