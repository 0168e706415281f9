// The framework's drawing and registry layers: clipping, damage, colour conversion,
// bitmap decoding and the registry calls' size rules; and its entry's process status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/afx.h"
#include "platform/headless/headless_backend.h"

namespace {

// Checks copy_from against a per-pixel rule worked out here without any clipping arithmetic: a
// destination pixel changes only if it lies in the 4x4 target box and its source position exists.
// Pixels outside that must keep the background 0xABCDEF.
TEST(Surface, CopyClipsAgainstBothSurfacesInEveryDirection) {
  fw::Surface src(4, 4);
  // Each source pixel gets its own non-zero value, for example 0x103 at (2, 1), so a copy that is
  // off by one row or column shows up as a wrong value.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.set_pixel(x, y, static_cast<std::uint32_t>(0x100 * y + x + 1));
  // The cases cut the box at the top left, at the bottom right, past the source's start and past
  // its end. With {0, 0, -2, -1} source (0, 0) lands on (2, 1); with {-100000, 5, 0, 0} nothing
  // lands at all.
  struct Case {
    int x, y, sx, sy;
  } cases[] = {{-2, -2, 0, 0}, {8, 8, 0, 0}, {3, 3, 0, 0}, {0, 0, -2, -1}, {1, 1, 2, 2}, {-100000, 5, 0, 0}};
  for (const Case& c : cases) {
    fw::Surface dst(10, 10, 0xABCDEF);
    dst.copy_from(c.x, c.y, 4, 4, src, c.sx, c.sy);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        // Undoes the copy's offset to find the source pixel. For {1, 1, 2, 2}, destination (2, 2)
        // maps to source (3, 3) and must hold 0x304, while (3, 3) maps to (4, 4), outside the
        // source, and stays background.
        const int sx = x - c.x + c.sx, sy = y - c.y + c.sy;
        const bool inside = x >= c.x && x < c.x + 4 && y >= c.y && y < c.y + 4 && src.contains(sx, sy);
        const std::uint32_t expected = inside ? src.pixel(sx, sy) : 0xABCDEFu;
        ASSERT_EQ(dst.pixel(x, y), expected)
            << c.x << "," << c.y << " from " << c.sx << "," << c.sy << " at " << x << "," << y;
      }
  }
}

TEST(Surface, FillClipsAndExtremeRectanglesAreSafe) {
  fw::Surface s(5, 5, 0);
  // Columns -3 to 1 and rows 2 to 101 are asked for; columns 0 and 1 and rows 2 to 4 remain, which
  // gives the six sevens counted below.
  s.fill_rect(-3, 2, 5, 100, 7);
  // Here x + w is larger than an int can hold, so the clipping must not form the right or bottom
  // edge in plain int arithmetic.
  s.fill_rect(2147483600, 2147483600, 1000, 1000, 9);
  s.fill_rect(-2147483647, -2147483647, 2147483647, 2147483647, 9);  // ends before the surface
  int sevens = 0;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) sevens += s.pixel(x, y) == 7;
  EXPECT_EQ(sevens, 2 * 3);
  EXPECT_EQ(s.pixel(0, 0), 0u);
}

TEST(Surface, DamageIsThePaintedRectanglesClippedAndCoalesced) {
  fw::Surface s(200, 130);
  // Empties the damage list first, so the rectangles checked below come only from the paints that
  // follow.
  s.take_damage();
  EXPECT_FALSE(s.has_damage());
  s.set_pixel(70, 10, 1);
  s.fill_rect(195, 70, 10, 2, 1);  // clipped to the right edge
  s.set_pixel(-1, 0, 1);           // outside: no damage
  auto rects = s.take_damage();
  // The order matters as well as the content: the rectangles are compared in the order in which
  // they were painted.
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], (fw::Rect{70, 10, 1, 1}));
  EXPECT_EQ(rects[1], (fw::Rect{195, 70, 5, 2}));
  EXPECT_TRUE(s.take_damage().empty());

  // A column of cells painted upwards, one cell beside it, one inside: two rectangles.
  for (int y = 56; y >= 0; y -= 14) s.fill_rect(28, y, 14, 14, 2);
  // This cell touches the column only along rows 56 to 69. Joining the two would also cover
  // unpainted pixels above the cell, so it must stay a rectangle of its own.
  s.fill_rect(42, 56, 14, 14, 2);
  // Lies wholly inside the column's 14x70 rectangle, so it must not add a third one.
  s.fill_rect(30, 20, 3, 3, 2);
  rects = s.take_damage();
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], (fw::Rect{28, 0, 14, 70}));
  EXPECT_EQ(rects[1], (fw::Rect{42, 56, 14, 14}));

  // Cells side by side in one row merge; a gap keeps them apart.
  s.fill_rect(0, 100, 14, 14, 4);
  // Shares the edge x = 14 and the full height with the cell before it, so the two become one
  // rectangle 28 wide. The next cell starts at 42, which leaves 14 unpainted columns between.
  s.fill_rect(14, 100, 14, 14, 4);
  s.fill_rect(42, 100, 14, 14, 4);
  rects = s.take_damage();
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], (fw::Rect{0, 100, 28, 14}));
  EXPECT_EQ(rects[1], (fw::Rect{42, 100, 14, 14}));

  // One small paint comes before the whole fill and one after it, so both directions are tested: a
  // big rectangle swallows earlier ones, and later ones inside it are not added.
  s.fill_rect(5, 5, 5, 5, 3);
  s.fill_rect(0, 0, 200, 130, 3);
  s.fill_rect(7, 7, 5, 5, 3);
  rects = s.take_damage();
  ASSERT_EQ(rects.size(), 1u) << "the whole surface covers everything else";
  EXPECT_EQ(rects[0], (fw::Rect{0, 0, 200, 130}));
}

// When the list is full the surface may report more area than was painted, but never less: a
// missed pixel would stay stale on screen. So the test limits the count and checks coverage, not
// exact rectangles.
TEST(Surface, DamageNobodyTakesStaysBoundedAndCoversEveryPaint) {
  fw::Surface s(1000, 1000);
  s.take_damage();
  // Scattered single pixels that never merge, more than the limit.
  const int n = static_cast<int>(fw::Surface::kDamageLimit) + 10;
  // The remainders keep x in 1 to 997 and y in 2 to 992, so each pixel is inside the 1000x1000
  // surface and does record damage. For i = 1 the pixel is (38, 93).
  for (int i = 0; i < n; ++i) s.set_pixel((i * 37) % 997 + 1, (i * 91) % 991 + 2, 1);
  std::vector<fw::Rect> rects;
  s.take_damage(rects);
  ASSERT_FALSE(rects.empty());
  EXPECT_LE(rects.size(), fw::Surface::kDamageLimit);
  for (int i = 0; i < n; ++i) {
    const int x = (i * 37) % 997 + 1, y = (i * 91) % 991 + 2;
    bool covered = false;
    // Rectangles are half-open: x + w and y + h are the first column and row outside.
    for (const fw::Rect& r : rects) covered = covered || (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h);
    ASSERT_TRUE(covered) << x << "," << y;
  }
}

// A stamp can serve as a key for a surface's content only if two surfaces never share one and a
// surface never returns to an old one. A paint that clips away to nothing must leave it alone, or
// unchanged content would look new.
TEST(Surface, StampChangesWithEveryWriteAndNeverRepeats) {
  fw::Surface a(10, 10), b(10, 10);
  EXPECT_NE(a.stamp(), b.stamp());
  const std::uint64_t before = a.stamp();
  a.fill_rect(20, 20, 3, 3, 1);  // wholly outside: nothing written
  EXPECT_EQ(a.stamp(), before);
  std::vector<std::uint64_t> seen{before, b.stamp()};
  a.fill_rect(1, 1, 2, 2, 5);
  seen.push_back(a.stamp());
  a.set_pixel(3, 3, 5);
  seen.push_back(a.stamp());
  a.copy_from(0, 0, 4, 4, b, 0, 0);
  seen.push_back(a.stamp());
  // Marking everything damaged writes no pixel, yet it has to give a new stamp too.
  a.damage_all();
  seen.push_back(a.stamp());
  a.resize(12, 12);
  seen.push_back(a.stamp());
  // Compares the seven collected stamps pairwise, so a value that returns later, or one that
  // equals b's, is caught as well as two equal neighbours.
  for (std::size_t i = 0; i < seen.size(); ++i)
    for (std::size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
}

// The plain array a surface is checked against: every paint written out pixel by pixel.
struct PlainPixels {
  int w = 0, h = 0;
  std::vector<std::uint32_t> p;
  PlainPixels(int width, int height, std::uint32_t c)
      : w(width), h(height), p(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), c) {}
  // Row-major and unchecked: the caller must pass a position inside the array. At width 7, (2, 1)
  // is element 9.
  std::uint32_t& at(int x, int y) {
    return p[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
  }
  // Clips through the loop bounds, so a box partly or wholly outside, or with a zero side, needs
  // no special case. With x = -1 and a width of 3 it writes columns 0 and 1.
  void fill(int x, int y, int fw_, int fh, std::uint32_t c) {
    for (int yy = std::max(y, 0); yy < std::min(y + fh, h); ++yy)
      for (int xx = std::max(x, 0); xx < std::min(x + fw_, w); ++xx) at(xx, yy) = c;
  }
  // A resize keeps the overlap and fills the rest.
  void resize(int nw, int nh, std::uint32_t c) {
    // A new width moves each pixel to another index, so the overlap is copied into a fresh array
    // already filled with c, and that array then replaces this one.
    PlainPixels grown(nw, nh, c);
    for (int yy = 0; yy < std::min(h, nh); ++yy)
      for (int xx = 0; xx < std::min(w, nw); ++xx) grown.at(xx, yy) = at(xx, yy);
    *this = std::move(grown);
  }
};

// The surface holds what the plain array does, and a colour it knows is every pixel's.
::testing::AssertionResult holds_the_same(const fw::Surface& s, PlainPixels& want) {
  // Sizes are compared first because the pixel loops below index the plain array with them.
  if (s.width() != want.w || s.height() != want.h)
    return ::testing::AssertionFailure() << "size " << s.width() << "x" << s.height() << ", not " << want.w << "x"
                                         << want.h;
  for (int y = 0; y < want.h; ++y)
    for (int x = 0; x < want.w; ++x)
      if (s.pixel(x, y) != want.at(x, y))
        return ::testing::AssertionFailure()
               << "at " << x << "," << y << ": " << s.pixel(x, y) << ", not " << want.at(x, y);
  // An empty solid() passes even when the pixels happen to be equal: the surface may not know its
  // colour, but it must not claim a wrong one.
  if (const auto solid = s.solid())
    for (const std::uint32_t p : want.p)
      if (p != *solid) return ::testing::AssertionFailure() << "known as " << *solid << " but a pixel holds " << p;
  return ::testing::AssertionSuccess();
}

// The colour a surface knows all its pixels to have is what they hold, whatever the paints;
// checked against a plain array painted the same way, over seeded random paints.
TEST(Surface, AKnownSingleColourIsAlwaysWhatEveryPixelHolds) {
  // A fixed seed makes a failing step number reproducible.
  std::uint32_t seed = 12345;
  auto next = [&seed](int n) {
    // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. The low
    // eight bits are shifted out because in this kind of generator they repeat after short
    // periods.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  // With only three colours, paints often meet pixels that already have the same colour, which is
  // where the known colour may survive a partial paint.
  const std::uint32_t colours[] = {0, 0x123456, 0xFFFFFF};
  fw::Surface s(7, 5, 0);
  PlainPixels want(7, 5, 0);
  // Its colour is not in the list above, so a copy onto the surface brings in a colour the fills
  // never use.
  fw::Surface other(3, 3, 0x00AA00);
  struct Box {
    int x, y, w, h;
  };
  int known = 0;
  for (int step = 0; step < 4000; ++step) {
    const std::uint32_t c = colours[next(3)];
    const int w = want.w, h = want.h;
    switch (next(6)) {
      case 0: {  // a fill, often the whole surface
        // The random box starts between one before the surface and just past its end, and may have
        // zero width or height. Braces evaluate their values from left to right, so the random
        // numbers are used in a fixed order.
        const Box r = next(2) == 0 ? Box{0, 0, w, h} : Box{next(w + 2) - 1, next(h + 2) - 1, next(w + 1), next(h + 1)};
        s.fill_rect(r.x, r.y, r.w, r.h, c);
        want.fill(r.x, r.y, r.w, r.h, c);
        break;
      }
      case 1: {
        const int x = next(w), y = next(h);
        s.set_pixel(x, y, c);
        want.at(x, y) = c;
        break;
      }
      case 2: {
        const int x = next(w), y = next(h);
        s.copy_from(x, y, 2, 2, other, 0, 0);
        // The source is one colour and the 2x2 block fits inside its 3x3, so a clipped fill is an
        // exact model of the copy.
        want.fill(x, y, 2, 2, 0x00AA00);
        break;
      }
      case 3: {
        // Sizes start at 1, since next(w) and next(h) take a remainder and would divide by zero on
        // an empty surface.
        const int nw = 1 + next(8), nh = 1 + next(6);
        s.resize(nw, nh, c);
        want.resize(nw, nh, c);
        break;
      }
      case 4: {  // a write through the pointer
        const int x = next(w), y = next(h);
        // A write through the pointer goes past the surface's own bookkeeping, so solid() must not
        // still report the former colour unless it happens to be true. Pixels lie row by row, w to
        // a row.
        s.data()[y * w + x] = c;
        s.mark_damage(x, y, 1, 1);
        want.at(x, y) = c;
        break;
      }
      // Changes no pixel, so the plain array is left as it is.
      default: s.damage_all(); break;
    }
    ASSERT_TRUE(holds_the_same(s, want)) << "step " << step;
    if (s.solid()) ++known;
  }
  // Without this count, a solid() that always came back empty would pass the whole run.
  EXPECT_GT(known, 100) << "the whole fills should often leave the colour known";
}

// When the colour must be known (so that a fresh window is neither written nor read whole).
TEST(Surface, TheSingleColourIsKnownAfterWholeFillsAndResizesThatOnlyAddIt) {
  // Each case paints a fresh 6x4 surface filled with 0x07 and states exactly what solid() must
  // then return, including when it must be empty.
  struct Case {
    const char* name;
    void (*paint)(fw::Surface&);
    std::optional<std::uint32_t> want;
  } cases[] = {
      {"fresh", [](fw::Surface&) {}, 0x000007u},
      {"whole fill", [](fw::Surface& s) { s.fill_rect(-5, -5, 100, 100, 0x10); }, 0x10u},
      {"part fill, same colour", [](fw::Surface& s) { s.fill_rect(1, 1, 2, 2, 0x07); }, 0x07u},
      {"part fill, other colour", [](fw::Surface& s) { s.fill_rect(1, 1, 2, 2, 0x08); }, std::nullopt},
      {"pixel, same colour", [](fw::Surface& s) { s.set_pixel(2, 2, 0x07); }, 0x07u},
      {"pixel, other colour", [](fw::Surface& s) { s.set_pixel(2, 2, 0x09); }, std::nullopt},
      {"grown with the same fill", [](fw::Surface& s) { s.resize(9, 9, 0x07); }, 0x07u},
      {"grown with another fill", [](fw::Surface& s) { s.resize(9, 9, 0x01); }, std::nullopt},
      {"shrunk: no pixel gets the fill", [](fw::Surface& s) { s.resize(2, 2, 0x01); }, 0x07u},
      {"part fill, then shrunk to it",
       [](fw::Surface& s) {
         // After the shrink the four remaining pixels are all 0x01, yet no colour is expected: the
         // knowledge lost by the part fill is not regained by looking at the pixels.
         s.fill_rect(0, 0, 2, 2, 0x01);
         s.resize(2, 2, 0x07);
       },
       std::nullopt},
      {"pointer taken", [](fw::Surface& s) { (void)s.data(); }, std::nullopt},
      {"pointer taken, then filled whole",
       [](fw::Surface& s) {
         (void)s.data();
         // Covers the whole 6x4 surface, so whatever was written through the pointer is gone and
         // the colour is known again.
         s.fill_rect(0, 0, 6, 4, 0x0A);
       },
       0x0Au},
  };
  for (const Case& c : cases) {
    fw::Surface s(6, 4, 0x07);
    c.paint(s);
    EXPECT_EQ(s.solid(), c.want) << c.name;
  }
}

// A COLORREF keeps red in its low byte and a surface keeps it in bits 16 to 23, so the device
// context must swap red and blue both ways. RGB(10, 20, 30) is 0x1E140A as a COLORREF and 0x0A141E
// in the surface; checking one direction alone could hide a missing swap.
TEST(CDC, ConvertsColorrefAtItsBoundary) {
  CBitmap bmp;
  ASSERT_TRUE(bmp.CreateCompatibleBitmap(nullptr, 4, 4));
  CDC dc;
  EXPECT_EQ(dc.GetPixel(0, 0), CLR_INVALID) << "no context yet";
  dc.CreateCompatibleDC(nullptr);
  EXPECT_EQ(dc.GetPixel(0, 0), CLR_INVALID) << "no bitmap selected";
  EXPECT_EQ(dc.SelectObject(&bmp), nullptr);
  dc.SetPixel(1, 1, RGB(10, 20, 30));
  EXPECT_EQ(bmp.surface().pixel(1, 1), 0x0A141Eu);
  EXPECT_EQ(dc.GetPixel(1, 1), RGB(10, 20, 30));
  // The 5x5 box is cut to columns 2 and 3 of the 4x4 bitmap, so (3, 3) is painted, while (4, 0)
  // lies outside and reads as invalid.
  dc.FillSolidRect(2, 0, 5, 5, RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(3, 3), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetBkColor(), RGB(1, 2, 3)) << "a solid fill leaves the background colour set";
  EXPECT_EQ(dc.GetPixel(4, 0), CLR_INVALID);

  CBitmap other;
  other.CreateCompatibleBitmap(nullptr, 2, 2);
  CDC dst;
  dst.CreateCompatibleDC(&dc);
  dst.SelectObject(&other);
  // The target starts one column left of the bitmap, so the source start must move with it: column
  // 0 takes source column 1, and rows 0 and 1 take source rows 1 and 2.
  EXPECT_TRUE(dst.BitBlt(-1, 0, 3, 2, &dc, 0, 1, SRCCOPY));
  EXPECT_EQ(dst.GetPixel(0, 0), RGB(10, 20, 30));  // source (1, 1)
  EXPECT_EQ(dst.GetPixel(1, 1), RGB(1, 2, 3));     // source (2, 2)
  EXPECT_EQ(dst.SelectObject(nullptr), &other);
}

// Builds a bitmap in memory: a 40-byte header, two 4-byte colours, then the rows, each padded to a
// multiple of four bytes. Width 10 needs 4 bytes a row, so three rows give 48 + 12 = 60 bytes. The
// rows text is always top first; the sign of height only decides how they are stored.
std::vector<std::uint8_t> one_bit_bitmap(int width, int height, const std::vector<std::string>& rows) {
  const int stride = ((width + 31) / 32) * 4;
  std::vector<std::uint8_t> b(48 + static_cast<std::size_t>(stride * std::abs(height)), 0);
  // Writes a 32-bit value with its low byte first, whatever the byte order of the machine running
  // the test.
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(0, 40);
  put(4, static_cast<std::uint32_t>(width));
  // The cast keeps a negative height as two's complement, so -3 is stored as 0xFFFFFFFD.
  put(8, static_cast<std::uint32_t>(height));
  b[12] = 1;
  b[14] = 1;
  put(32, 2);
  b[44] = 0x30;  // colour 1: blue 0x30, green 0x20, red 0x10
  b[45] = 0x20;
  b[46] = 0x10;
  const int h = std::abs(height);
  for (int y = 0; y < h; ++y) {
    // A positive height means the bottom row is stored first: of three rows, row 0 goes to place
    // 2. A negative height keeps the top row first.
    const int stored = height > 0 ? h - 1 - y : y;
    // The leftmost pixel is the highest bit of its byte: x = 9 sets 0x40 in the row's second byte.
    for (int x = 0; x < width; ++x)
      if (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#')
        b[48 + static_cast<std::size_t>(stored * stride + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  return b;
}

TEST(BitmapDecoding, ReadsOneBitBitmapsBothWaysUp) {
  // The three rows differ, so an upside-down result fails, and the mark in column 9 fails a
  // decoder that ignores the second byte of a row.
  const std::vector<std::string> rows = {"#.........", ".#........", "..######.#"};
  for (int height : {3, -3}) {
    fw::Surface s;
    ASSERT_TRUE(fw::decode_bitmap(one_bit_bitmap(10, height, rows), s));
    ASSERT_EQ(s.width(), 10);
    ASSERT_EQ(s.height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 10; ++x)
        EXPECT_EQ(s.pixel(x, y), rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#' ? 0x102030u : 0u)
            << height << " " << x << "," << y;
  }
}

TEST(BitmapDecoding, RejectsDamagedData) {
  auto good = one_bit_bitmap(10, 3, {"..........", "..........", ".........."});
  fw::Surface s;
  auto truncated = good;
  // One byte short, 59 of 60, so the last row's padding is missing although all its pixels are
  // there.
  truncated.resize(truncated.size() - 1);
  EXPECT_FALSE(fw::decode_bitmap(truncated, s));
  auto compressed = good;
  compressed[16] = 1;
  EXPECT_FALSE(fw::decode_bitmap(compressed, s));
  auto huge = good;
  // Byte 7 is the top byte of the width, which becomes 0x7F00000A. The row size computed from it
  // must neither overflow nor be believed against 60 bytes of data.
  huge[7] = 0x7F;  // width about 2^31
  EXPECT_FALSE(fw::decode_bitmap(huge, s));
  EXPECT_FALSE(fw::decode_bitmap({}, s));
}

// A table of its own: a window template without controls, a dialog with two, one bitmap.
const std::vector<std::uint8_t>& table_bitmap() {
  // Built once and kept for the whole run, so the lookup test can compare addresses and not just
  // contents.
  static const auto bytes = one_bit_bitmap(10, 3, {"#.........", "..........", "........##"});
  return bytes;
}
std::span<const std::uint8_t> table_bitmap_bytes() { return table_bitmap(); }
constexpr fw::ControlTemplate kTableControls[] = {
    {-1, fw::ControlKind::ltext, "label", 0, 0, 10, 8, WS_CHILD, 0},
    {7, fw::ControlKind::pushbutton, "OK", 0, 10, 10, 8, WS_CHILD | WS_TABSTOP, 0},
};
constexpr fw::DialogTemplate kTableWindow{40, WS_POPUP, 0, 0, 10, 10, "", 8, "", {}};
constexpr fw::DialogTemplate kTableDialog{41, WS_POPUP, 0, 0, 20, 20, "d", 8, "", kTableControls};
constexpr const fw::DialogTemplate* kTableDialogs[] = {&kTableWindow, &kTableDialog};
constexpr fw::BitmapResource kTableBitmaps[] = {{50, table_bitmap_bytes}};

TEST(Resources, LookupsFindWhatTheRegisteredTableHoldsAndNothingElse) {
  // The registered table is global, so the one found here is put back at the end for the tests
  // that run later.
  const fw::ResourceTable* before = fw::registered_resources();
  const fw::ResourceTable table{kTableDialogs, kTableBitmaps};
  fw::register_resources(table);
  EXPECT_EQ(fw::find_dialog(40), &kTableWindow);
  EXPECT_EQ(fw::find_dialog(41), &kTableDialog);
  EXPECT_EQ(fw::find_dialog(42), nullptr);
  // Equal addresses show that the lookup hands out the table's own bytes, not a copy.
  EXPECT_EQ(fw::find_bitmap(50).data(), table_bitmap().data());
  EXPECT_EQ(fw::find_bitmap(50).size(), table_bitmap().size());
  EXPECT_TRUE(fw::find_bitmap(51).empty());
  EXPECT_EQ(fw::find_control(kTableDialog, 7), &kTableControls[1]);
  EXPECT_EQ(fw::find_control(kTableDialog, -1), nullptr) << "static texts share the id -1";
  EXPECT_EQ(fw::find_control(kTableWindow, 7), nullptr);
  // A template is a dialog when the user can tab to one of its controls.
  EXPECT_FALSE(platform::is_dialog(kTableWindow));
  EXPECT_TRUE(platform::is_dialog(kTableDialog));
  // LoadBitmap reads the registered table.
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadBitmap(50));
  EXPECT_EQ(bitmap.surface().width(), 10);
  EXPECT_EQ(bitmap.surface().pixel(0, 0), 0x102030u);
  EXPECT_EQ(bitmap.surface().pixel(1, 0), 0u);
  EXPECT_FALSE(CBitmap().LoadBitmap(51));
  // Registering replaces the earlier table and does not add to it, so ids 40 and 50 must now be
  // unknown.
  const fw::ResourceTable empty{};
  fw::register_resources(empty);
  EXPECT_EQ(fw::find_dialog(40), nullptr);
  EXPECT_TRUE(fw::find_bitmap(50).empty());
  if (before) fw::register_resources(*before);
}

// An application of its own, in place of the program's while it exists.
class RecordingApp : public CWinApp {
 public:
  explicit RecordingApp(BOOL result) : result_(result) {}
  BOOL InitInstance() override {
    // Keeps copies as strings, so the test can look at them after afx_main has returned.
    command_line = m_lpCmdLine;
    name = m_pszAppName;
    return result_;
  }
  std::string command_line, name;

 private:
  BOOL result_;
};

TEST(AfxMain, TheProcessStatusIsWhatInitInstanceReturned) {
  // Values other than 0 and 1 show that the result is passed on as it is and not reduced to true
  // or false.
  for (const BOOL result : {0, 1, 2, 7, -1}) {
    SCOPED_TRACE(result);
    const CWinApp* before = AfxGetApp();
    {
      // The constructor makes this the current application and the destructor brings back the
      // earlier one, so the inner block ends before the last check.
      RecordingApp app(result);
      ASSERT_EQ(AfxGetApp(), &app);
      char program[] = "C:\\saver\\veltrane.scr", first[] = "/p", second[] = "123";
      char* argv[] = {program, first, second, nullptr};
      EXPECT_EQ(afx_main(3, argv), result);
      EXPECT_EQ(app.command_line, "/p 123") << "the arguments after the program's name";
      EXPECT_EQ(app.name, "veltrane") << "the file name without folder and extension";
    }
    EXPECT_EQ(AfxGetApp(), before) << "the earlier application object is back";
  }
}

class Registry : public ::testing::Test {
 protected:
  // Both the backend and the open handles are reset before each test, so no key or handle is
  // carried from one to the next.
  void SetUp() override {
    platform::headless().reset();
    reg_reset_handles();
  }
};

TEST_F(Registry, QueryReportsTheSizeWithTheTerminatorAndRefusesShortBuffers) {
  HKEY key = 0;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\x", 0, KEY_ALL_ACCESS, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(platform::headless().store().key_exists("software\\x")) << "opening does not create";
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\x", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  const char text[] = "hello";
  // The length 6 counts the terminator of "hello", as the registry calls expect; the store holds
  // the text without it.
  ASSERT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 6), ERROR_SUCCESS);
  EXPECT_EQ(platform::headless().store().read_value("software\\x", "v"), "hello");

  BYTE buffer[16] = {};
  // One byte too few. The call must refuse and put the needed size, 6, into the variable, so a
  // caller can retry with a larger buffer. The name is given as "V" to show that case does not
  // matter.
  DWORD size = 5;
  EXPECT_EQ(RegQueryValueExA(key, "V", nullptr, nullptr, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  size = 6;
  EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 6u);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "hello");
  EXPECT_EQ(RegQueryValueExA(key, "w", nullptr, nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // Closing ends the handle's life: a second close and a later query must both report it as
  // invalid.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, buffer, &size), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, FailedWriteIsReported) {
  HKEY key = 0;
  RegCreateKeyExA(HKEY_CURRENT_USER, "k", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  platform::headless().memory_store().set_read_only(true);
  const BYTE one[] = "1";
  // Only asks for some error, not a particular code; the check after it makes sure that no value
  // was left behind.
  EXPECT_NE(RegSetValueExA(key, "v", 0, REG_SZ, one, 2), ERROR_SUCCESS);
  EXPECT_EQ(platform::headless().store().read_value("k", "v"), std::nullopt);
}

}  // namespace
