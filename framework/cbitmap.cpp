// Bitmaps, and the decoder for bitmaps as stored in resources.
#include "framework/cbitmap.h"

#include "framework/resources.h"
#include "platform/backend.h"

namespace fw {
namespace {

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

bool decode_bitmap(std::span<const std::uint8_t> b, Surface& out) {
  if (b.size() < 40 || le32(b, 0) < 40) return false;
  const std::uint32_t header = le32(b, 0);
  const std::int32_t width = static_cast<std::int32_t>(le32(b, 4));
  const std::int32_t raw_height = static_cast<std::int32_t>(le32(b, 8));
  const std::uint16_t bpp = le16(b, 14);
  if (le16(b, 12) != 1 || le32(b, 16) != 0) return false;  // one plane, uncompressed only
  if (width <= 0 || width > 65536 || raw_height == 0 || raw_height < -65536 || raw_height > 65536) return false;
  if (bpp != 1 && bpp != 24 && bpp != 32) return false;
  const bool bottom_up = raw_height > 0;
  const int height = bottom_up ? raw_height : -raw_height;

  std::uint32_t colours = le32(b, 32);
  if (bpp == 1 && colours == 0) colours = 2;
  if (bpp != 1) colours = 0;
  if (colours > 256) return false;
  const std::size_t palette_at = header;
  const std::size_t pixels_at = palette_at + 4 * static_cast<std::size_t>(colours);
  const std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
  if (b.size() < pixels_at || (b.size() - pixels_at) / stride < static_cast<std::size_t>(height)) return false;

  auto palette = [&](unsigned index) -> std::uint32_t {
    if (index >= colours) return 0;
    const std::size_t at = palette_at + 4 * index;  // blue, green, red, reserved
    return (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 1]) << 8) | b[at];
  };

  out.resize(width, height, 0);
  std::uint32_t* pixels = out.data();
  for (int row = 0; row < height; ++row) {
    const std::size_t line = pixels_at + stride * static_cast<std::size_t>(bottom_up ? height - 1 - row : row);
    for (int x = 0; x < width; ++x) {
      std::uint32_t px;
      if (bpp == 1) {
        const unsigned bit = (b[line + static_cast<std::size_t>(x) / 8] >> (7 - x % 8)) & 1u;
        px = palette(bit);
      } else {
        const std::size_t at = line + static_cast<std::size_t>(x) * (bpp / 8);
        px = (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 1]) << 8) | b[at];
      }
      pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = px;
    }
  }
  out.mark_damage(0, 0, width, height);
  return true;
}

}  // namespace fw

BOOL CBitmap::CreateCompatibleBitmap(CDC* /*reference*/, int width, int height) {
  if (width <= 0 || height <= 0) return FALSE;
  surface_.resize(0, 0);
  surface_.resize(width, height, 0);
  exists_ = true;
  return TRUE;
}

BOOL CBitmap::LoadBitmap(UINT resource_id) {
  auto bytes = fw::find_bitmap(static_cast<int>(resource_id));
  fw::Surface decoded;
  if (bytes.empty() || !fw::decode_bitmap(bytes, decoded)) return FALSE;
  surface_ = std::move(decoded);
  exists_ = true;
  return TRUE;
}

BOOL CBitmap::DeleteObject() {
  if (!exists_) return FALSE;
  exists_ = false;
  surface_ = fw::Surface();
  return TRUE;
}
