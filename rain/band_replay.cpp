// The frame step's worker threads: woken through an atomic counter (a futex on Linux), each
// replays the frame's held writes clipped to its band of rows; the caller takes the last band.
#include "rain/band_replay.h"

namespace rain {

// Splits a big frame's rows among the workers and the caller; small or empty frames are replayed
// by the caller alone. Bumping generation_ publishes writes_ and pending_ to the workers, and
// replay returns only when pending_ is zero, so calls must not overlap.
BandReplay band_replay;

#if defined(_WIN32)

BandReplay::~BandReplay() = default;

void BandReplay::replay(const fw::HeldWrites& writes) { writes.replay_all(); }

#else

BandReplay::~BandReplay() {
  if (threads_.empty()) return;
  stopping_ = true;
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void BandReplay::start() {
  // Read before the threads exist: a worker loading it itself might start after the bump and sleep
  // through its first frame.
  const std::uint32_t seen = generation_.load(std::memory_order_relaxed);
  threads_.reserve(kWorkers);
  for (int band = 0; band < kWorkers; ++band) threads_.emplace_back([this, band, seen] { work(band, seen); });
}

void BandReplay::replay_band(int band) const {
  const int height = writes_->height(), bands = kWorkers + 1;
  // Neighbouring bands share their boundary, so no row is skipped or doubled: height 10 gives 0,
  // 2, 5, 7, 10.
  const auto y = [&](int b) { return static_cast<int>(static_cast<long long>(height) * b / bands); };
  writes_->replay(y(band), y(band + 1));
}

void BandReplay::work(int band, std::uint32_t seen) {
  for (;;) {
    generation_.wait(seen, std::memory_order_acquire);
    seen = generation_.load(std::memory_order_acquire);
    if (stopping_) return;
    replay_band(band);
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
  }
}

void BandReplay::replay(const fw::HeldWrites& writes) {
  if (writes.pixels() < threshold_ || writes.size() == 0) {
    writes.replay_all();
    return;
  }
  if (threads_.empty()) start();
  ++threaded_frames_;
  writes_ = &writes;
  // Set before the bump, or a fast worker would count down from the old zero.
  pending_.store(kWorkers, std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  replay_band(kWorkers);
  for (int left = pending_.load(std::memory_order_acquire); left != 0; left = pending_.load(std::memory_order_acquire))
    pending_.wait(left, std::memory_order_acquire);
  writes_ = nullptr;
}

#endif

}  // namespace rain
