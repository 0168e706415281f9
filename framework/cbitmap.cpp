// Bitmaps, and the decoder for bitmaps as stored in resources.
#include "framework/cbitmap.h"

#include <optional>

#include "framework/resources.h"
#include "platform/backend.h"

namespace fw {
namespace {

// Turns a bitmap resource into a surface of 32-bit pixels, and gives CBitmap its two beginnings,
// blank or from a resource. read_layout checks the header and the sizes once; decode_bitmap then
// walks the rows through pixel_of, which leans on that check and tests no byte offsets itself.
// Both beginnings set exists_ only when the surface is ready, and GetSafeHandle answers from that
// flag, so a CDC finds nothing to draw on in a bitmap never made or since deleted.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t bgr_at(std::span<const std::uint8_t> b, std::size_t at) {
  return (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 1]) << 8) | b[at];
}

// What the header says: the size, the depth and where the palette and the rows lie.
struct BitmapLayout {
  std::int32_t width = 0;
  int height = 0;
  bool bottom_up = true;
  std::uint16_t bpp = 0;
  std::uint32_t colours = 0;
  std::size_t palette_at = 0, pixels_at = 0, stride = 0;
};

// The layout of a bitmap this decoder reads, all of it inside `b`; nothing for any other.
std::optional<BitmapLayout> read_layout(std::span<const std::uint8_t> b) {
  // The length test must come first: the reads below reach byte 35 and check nothing themselves.
  if (b.size() < 40 || le32(b, 0) < 40) return std::nullopt;
  BitmapLayout l;
  l.width = static_cast<std::int32_t>(le32(b, 4));
  const std::int32_t raw_height = static_cast<std::int32_t>(le32(b, 8));
  l.bpp = le16(b, 14);
  if (le16(b, 12) != 1 || le32(b, 16) != 0) return std::nullopt;  // one plane, uncompressed only
  // Bounding the height here also keeps the negation below from overflowing.
  if (l.width <= 0 || l.width > 65536 || raw_height == 0 || raw_height < -65536 || raw_height > 65536)
    return std::nullopt;
  if (l.bpp != 1 && l.bpp != 24 && l.bpp != 32) return std::nullopt;
  l.bottom_up = raw_height > 0;
  l.height = l.bottom_up ? raw_height : -raw_height;

  l.colours = le32(b, 32);
  if (l.bpp == 1 && l.colours == 0) l.colours = 2;
  if (l.bpp != 1) l.colours = 0;
  if (l.colours > 256) return std::nullopt;
  l.palette_at = le32(b, 0);
  l.pixels_at = l.palette_at + 4 * static_cast<std::size_t>(l.colours);
  // Rows are padded to whole 32-bit words: 33 pixels of 1 bit take (33 + 31) / 32 * 4 = 8 bytes, 3
  // pixels of 24 bits take (72 + 31) / 32 * 4 = 12.
  l.stride = ((static_cast<std::size_t>(l.width) * l.bpp + 31) / 32) * 4;
  // The first test keeps the subtraction from wrapping below zero. Dividing the bytes left by the
  // stride avoids a product of stride and height that could overflow, and a width of at least 1
  // makes the stride at least 4, never zero.
  if (b.size() < l.pixels_at || (b.size() - l.pixels_at) / l.stride < static_cast<std::size_t>(l.height))
    return std::nullopt;
  return l;
}

std::uint32_t pixel_of(std::span<const std::uint8_t> b, const BitmapLayout& l, std::size_t line, int x) {
  if (l.bpp != 1) return bgr_at(b, line + static_cast<std::size_t>(x) * (l.bpp / 8));
  // The leftmost pixel is the highest bit: x = 10 reads byte 1 of the row, shifted right by 7 - 2
  // = 5.
  const unsigned index = (b[line + static_cast<std::size_t>(x) / 8] >> (7 - x % 8)) & 1u;
  // A palette may hold a single colour, so index 1 can lie past its end; such a pixel becomes
  // black.
  if (index >= l.colours) return 0;
  return bgr_at(b, l.palette_at + 4 * std::size_t{index});  // blue, green, red, reserved
}

}  // namespace

bool decode_bitmap(std::span<const std::uint8_t> b, Surface& out) {
  const std::optional<BitmapLayout> layout = read_layout(b);
  if (!layout) return false;
  const BitmapLayout& l = *layout;
  out.resize(l.width, l.height, 0);
  std::uint32_t* pixels = out.data();
  for (int row = 0; row < l.height; ++row) {
    // Surface rows run from the top down: in a bottom-up bitmap of 4 rows, row 0 is read from
    // stored row 4 - 1 - 0 = 3.
    const int stored_row = l.bottom_up ? l.height - 1 - row : row;
    const std::size_t line = l.pixels_at + l.stride * static_cast<std::size_t>(stored_row);
    std::uint32_t* to = pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(l.width);
    for (int x = 0; x < l.width; ++x) to[x] = pixel_of(b, l, line, x);
  }
  out.mark_damage(0, 0, l.width, l.height);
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
  // Decoding into a separate surface leaves the present image untouched when the load fails.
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
