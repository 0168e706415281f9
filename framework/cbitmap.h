// Images: compatible bitmaps and bitmap resources loaded by id.
#pragma once

#include <cstdint>
#include <span>

#include "framework/surface.h"
#include "framework/win_types.h"

class CDC;

class CBitmap {
 public:
  CBitmap() = default;
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;
  virtual ~CBitmap() = default;

  // An image of the given size in the reference context's format (here always 32-bit).
  BOOL CreateCompatibleBitmap(CDC* reference, int width, int height);
  // The bitmap resource with this id; FALSE when there is none or it cannot be decoded.
  BOOL LoadBitmap(UINT resource_id);
  BOOL DeleteObject();

  std::uintptr_t GetSafeHandle() const { return exists_ ? reinterpret_cast<std::uintptr_t>(this) : 0; }
  fw::Surface& surface() { return surface_; }
  const fw::Surface& surface() const { return surface_; }

 private:
  bool exists_ = false;
  fw::Surface surface_;
};

namespace fw {
// Decodes an uncompressed 1-, 24- or 32-bit bitmap as stored in a resource (info header first).
bool decode_bitmap(std::span<const std::uint8_t> bytes, Surface& out);
}  // namespace fw
