// Makes a frame's held pixel writes on a few persistent worker threads, each its own band of
// the window's rows, when the frame writes enough pixels for the threads to gain.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/surface.h"

#if !defined(_WIN32)
#include <thread>
#endif

namespace rain {

class BandReplay {
 public:
  // Measured with the cold frame step benchmark: waking the threads and their walks over the
  // list cost some 0.2 - 0.3 ms, and they save about 1.2 us per 1000 pixels. Frames of 90 000
  // and of 210 000 pixels gain nothing, 1.8 and 4.8 million pixels gain 2.2 and 2.6 ms.
  static constexpr long long kDefaultThreshold = 400000;
#if defined(_WIN32)
  static constexpr int kWorkers = 0;  // that build's compilers have no std::thread
#else
  static constexpr int kWorkers = 3;
#endif

  BandReplay() = default;
  BandReplay(const BandReplay&) = delete;
  BandReplay& operator=(const BandReplay&) = delete;
  ~BandReplay();

  // Whether a frame after one that wrote `pixels` pixels should hold its writes for threads.
  bool worth(long long pixels) const { return kWorkers > 0 && pixels >= threshold_; }
  // Makes every write of `writes`, on the threads (started at the first use) when there are
  // enough of them, else here. Returns when all are made.
  void replay(const fw::HeldWrites& writes);

  // Test and measurement hook: the pixels per frame from which the threads are used.
  void set_threshold(long long pixels) { threshold_ = pixels; }
  long long threshold() const { return threshold_; }
  // Frames whose writes the threads made.
  long long threaded_frames() const { return threaded_frames_; }

 private:
  long long threshold_ = kDefaultThreshold;
  long long threaded_frames_ = 0;
#if !defined(_WIN32)
  void start();
  void work(int band, std::uint32_t seen);
  void replay_band(int band) const;
  std::vector<std::thread> threads_;
  // Bumped for every frame handed out (and once at the end); the threads wait on it.
  std::atomic<std::uint32_t> generation_{0};
  std::atomic<int> pending_{0};  // threads still replaying the frame
  bool stopping_ = false;        // read after a bump of generation_
  const fw::HeldWrites* writes_ = nullptr;
#endif
};

// The frame step's.
extern BandReplay band_replay;

}  // namespace rain
