// Pixel storage of a surface, in its own vector or in memory from a backend.
#include "platform/pixel_buffer.h"

#include <utility>

namespace platform {

PixelBuffer::PixelBuffer(const PixelBuffer& other)
    : size_(other.size_), made_zeroed_(false), own_(other.data_, other.data_ + other.size_) {
  data_ = own_.data();
}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other) {
  if (this != &other) *this = PixelBuffer(other);
  return *this;
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept { *this = std::move(other); }

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
  if (this == &other) return *this;
  // A moved vector keeps its buffer, so the pointer stays valid; the other is left empty.
  own_ = std::move(other.own_);
  memory_ = std::move(other.memory_);
  source_ = std::move(other.source_);
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  made_zeroed_ = std::exchange(other.made_zeroed_, true);
  other.own_.clear();
  return *this;
}

PixelBuffer PixelBuffer::make(int width, int height, PixelMemorySource source) {
  PixelBuffer b;
  b.source_ = std::move(source);
  b.size_ = static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0);
  if (b.source_ && b.size_ > 0) b.memory_ = b.source_(width, height);
  if (b.memory_) {
    b.data_ = b.memory_->pixels();
    b.made_zeroed_ = b.memory_->zeroed();
  } else {
    b.own_.resize(b.size_);
    b.data_ = b.own_.data();
  }
  return b;
}

}  // namespace platform
