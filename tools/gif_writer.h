// Writes an animated GIF frame by frame, each frame exact: its own palette of the colours it
// holds, so no colour is ever approximated.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/surface.h"

struct GifFileType;

namespace tools {

class GifAnimation {
 public:
  GifAnimation() = default;
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;
  ~GifAnimation();

  // Starts an animation that repeats for ever, built in memory.
  bool open(int width, int height, std::string& error);
  // Appends a frame shown for `delay` hundredths of a second. Only the rectangle that changed
  // since the frame before is stored, its unchanged pixels transparent. False when the
  // changed rectangle holds more than the 256 colours a GIF frame can have.
  bool add_frame(const fw::Surface& surface, int delay, std::string& error);
  // Ends the animation, replaces the file's content with it and closes the file (only now,
  // so that a run that fails on the way leaves what the file held).
  bool finish(std::FILE* file, const std::string& path, std::string& error);

 private:
  GifFileType* gif_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> shown_;  // what a viewer shows after the frames so far
  bool first_ = true;
  std::vector<unsigned char> bytes_;
};

}  // namespace tools
