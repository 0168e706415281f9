// The storage of a surface's pixels: the surface's own, or memory a backend provides so it
// can present without a copy (a shared-memory segment, a DIB section).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Memory for width * height pixels, row after row, that a backend made.
class PixelMemory {
 public:
  virtual ~PixelMemory() = default;
  virtual std::uint32_t* pixels() = 0;
  // Whether the memory comes cleared (every pixel 0), as a fresh shared-memory segment does:
  // a surface then need not write zeros into it, nor fault in its pages to do so.
  virtual bool zeroed() const { return false; }
};

// Makes the memory for width x height pixels; nullptr leaves the buffer its own.
using PixelMemorySource = std::function<std::unique_ptr<PixelMemory>(int width, int height)>;

class PixelBuffer {
 public:
  PixelBuffer() = default;
  // A copy holds its pixels in memory of its own, whatever the original's, and has no source.
  PixelBuffer(const PixelBuffer& other);
  PixelBuffer& operator=(const PixelBuffer& other);
  PixelBuffer(PixelBuffer&& other) noexcept;
  PixelBuffer& operator=(PixelBuffer&& other) noexcept;
  ~PixelBuffer() = default;

  // Fresh storage for width x height pixels (their values undefined), from the source when it
  // gives any; the buffer keeps the source for its successors.
  static PixelBuffer make(int width, int height, PixelMemorySource source);
  PixelBuffer remake(int width, int height) const { return make(width, height, source_); }

  std::uint32_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  // Whether make() gave pixels that are all 0 (own memory is cleared; a backend's may be).
  bool made_zeroed() const { return made_zeroed_; }
  PixelMemory* memory() const { return memory_.get(); }

 private:
  std::uint32_t* data_ = nullptr;  // own_'s or memory_'s
  std::size_t size_ = 0;
  bool made_zeroed_ = true;
  std::vector<std::uint32_t> own_;
  std::unique_ptr<PixelMemory> memory_;
  PixelMemorySource source_;
};

}  // namespace platform
