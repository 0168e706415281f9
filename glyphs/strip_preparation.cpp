// Renders the glyph sheet into the ten glyph strips, so that the frame step can draw any
// glyph in any shade, plain or glowing, with a single copy.
#include "glyphs/strip_preparation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "glyphs/colour_ramp.h"
#include "glyphs/strip_rendering.h"
#include "glyphs/strip_scaling.h"
#include "res/resource_ids.h"
#include "run/run_state.h"
#include "settings/saver_settings.h"

// The glyph sheet image, the context that holds it, and the glyph strip surfaces.
CBitmap sheet_bitmap;
CDC sheet_surface;
CDC glyph_strips[kStripCount];

namespace {

// The strip images belong to this module; the strip contexts only have them selected.
std::unique_ptr<CBitmap> strip_images[kStripCount];

// cos and sin of n * 30 degrees, with 1/2 exact so that 2 * cos 60 is exactly 1.
constexpr double kHalfRoot3 = 0.86602540378443864676;
constexpr double kDirections[12][2] = {
    {1.0, 0.0},  {kHalfRoot3, 0.5},   {0.5, kHalfRoot3},   {0.0, 1.0},  {-0.5, kHalfRoot3}, {-kHalfRoot3, 0.5},
    {-1.0, 0.0}, {-kHalfRoot3, -0.5}, {-0.5, -kHalfRoot3}, {0.0, -1.0}, {0.5, -kHalfRoot3}, {kHalfRoot3, -0.5},
};
constexpr double kGlyphRingLimit = 0.01;  // as the ring colours count it

// Puts a fresh image into strip i and releases the one it replaces.
void renew_strip_image(int i) {
  auto fresh = std::make_unique<CBitmap>();
  fresh->CreateCompatibleBitmap(window_dc, kStripWidth, kStripHeight);
  glyph_strips[i].SelectObject(fresh.get());
  std::unique_ptr<CBitmap> old = std::exchange(strip_images[i], std::move(fresh));
  if (old) old->DeleteObject();
}

// Which ring step (0 the first, the outermost) last reaches each strip position, row by row;
// -1 where none does. Every shade paints the same positions, so this is found once per call.
using RingMap = std::vector<std::int32_t>;

std::size_t ring_map_index(int x, int y) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(kStripWidth) + static_cast<std::size_t>(x);
}

void spread_ring(const StripScratch& scratch, const RingOffsets& ring, std::int32_t step, RingMap& map) {
  // Repeated offsets write the same step again: each distinct one is enough.
  SpreadOffset distinct[12];
  int n_distinct = 0;
  for (int n = 0; n < ring.count; ++n) {
    const SpreadOffset o = ring.at[static_cast<std::size_t>(n)];
    if (std::find(distinct, distinct + n_distinct, o) == distinct + n_distinct) distinct[n_distinct++] = o;
  }
  for (int n = 0; n < n_distinct; ++n) {
    const SpreadOffset o = distinct[n];
    for (const SheetPoint p : scratch.lit_points) {
      const int x = p.x + o.dx, y = p.y + o.dy;
      // Only a foreign sheet could reach past the edge; such positions are dropped.
      if (x < 0 || y < 0 || x >= kStripWidth || y >= kStripHeight) continue;
      map[ring_map_index(x, y)] = step;
    }
  }
}

// The strip on the background, each reached position in its ring step's colour: what filling
// the strip and setting those pixels one by one gives, written row by row.
void paint_strip(CDC& strip, const RingMap& map, const std::vector<COLORREF>& colours) {
  const COLORREF background = saver_settings.lines_background;
  strip.SetBkColor(background);  // as FillSolidRect leaves it
  fw::Surface* s = strip.surface();
  if (!s) return;
  // Pixel of step i at i + 1, the background at 0: one look-up per pixel, no branch.
  std::vector<std::uint32_t> by_step(colours.size() + 1);
  by_step[0] = fw::to_pixel(background);
  for (std::size_t i = 0; i < colours.size(); ++i) by_step[i + 1] = fw::to_pixel(colours[i]);
  const int w = std::min(s->width(), kStripWidth), h = std::min(s->height(), kStripHeight);
  std::uint32_t* pixels = s->data();
  const std::uint32_t* table = by_step.data() + 1;
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(s->width());
    const std::int32_t* steps = &map[ring_map_index(0, y)];
    for (int x = 0; x < w; ++x) row[x] = table[steps[x]];
  }
  s->mark_damage(0, 0, w, h);
}

}  // namespace

RingOffsets spread_offsets(double k) {
  RingOffsets ring;
  if (k < kGlyphRingLimit) {
    ring.count = 1;
    return ring;
  }
  ring.count = 12;
  for (std::size_t n = 0; n < 12; ++n)
    ring.at[n] = SpreadOffset{static_cast<int>(std::floor(k * kDirections[n][0])),
                              static_cast<int>(std::floor(k * kDirections[n][1]))};
  return ring;
}

void scan_sheet(const CDC& sheet, StripScratch& scratch, std::size_t capacity) {
  scratch.lit_points.clear();
  scratch.lit_points.reserve(std::min(capacity, kPaintGridSize));
  // Read straight from the image where it has the pixel; elsewhere as GetPixel answers.
  const fw::Surface* image = sheet.surface();
  for (int x = 0; x < kStripWidth; ++x)
    for (int y = 0; y < kStripHeight; ++y) {
      const bool dark = image && image->contains(x, y) ? image->pixel(x, y) == 0 : sheet.GetPixel(x, y) == 0;
      if (dark) continue;
      scratch.lit_points.push_back(SheetPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
      if (scratch.lit_points.size() >= capacity) {
        AfxMessageBox("Critical table size error", MB_OK);
        afx_exit(1);
      }
    }
}

void prepare_strips() {
  const HCURSOR remembered = GetCursor();
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  load_strip_images();
  render_strips(0.0, 0);
  render_strips(3.0, 1);
  update_cell_pitch();
  // The frame step copies from strips of the cells' own scale.
  scale_strips(cell_scale);
  SetCursor(remembered);
}

void load_strip_images() {
  if (sheet_surface.GetSafeHdc()) sheet_surface.DeleteDC();
  if (sheet_bitmap.GetSafeHandle()) sheet_bitmap.DeleteObject();
  if (!sheet_bitmap.LoadBitmap(saver_settings.lines_font != 0 ? res::kSmallSheet : res::kLargeSheet)) {
    // Without its sheet the saver cannot draw: a failure, for the host and the user alike.
    AfxMessageBox("Error: LoadBitmap", MB_OK);
    afx_exit(1);
  }
  sheet_surface.CreateCompatibleDC(window_dc);
  sheet_surface.SelectObject(&sheet_bitmap);
  for (int d = 4; d >= 0; --d) {
    renew_strip_image(2 * d);
    renew_strip_image(2 * d + 1);
  }
}

void render_strips(double radius, int bold) {
  const int b = bold != 0 ? 1 : 0;  // any other value would address past the ten strips
  const SplitColor background = split_color(saver_settings.lines_background);
  // Everything taken from the sheet is taken now: a preparation nested in a drain below
  // replaces the sheet, and this call goes on with what it scanned.
  StripScratch scratch;
  scan_sheet(sheet_surface, scratch, kLitPointCapacity);
  // Later rings win, from the outermost to ring 0: the innermost ring reaching a position decides.
  RingMap map(kPaintGridSize, -1);
  // Ring s lies at radius - s, from the outermost down to the last at or above 0 (an integer
  // count: the same values as stepping a double down by one, which is exact here).
  const std::int32_t rings = radius >= 0.0 ? static_cast<std::int32_t>(radius) + 1 : 0;
  for (std::int32_t s = 0; s < rings; ++s) spread_ring(scratch, spread_offsets(radius - s), s, map);
  std::vector<COLORREF> colours(static_cast<std::size_t>(rings));
  for (int d = 4; d >= 0; --d) {
    for (std::int32_t s = 0; s < rings; ++s) {
      drain_messages();
      colours[static_cast<std::size_t>(s)] = ring_color(radius, radius - s, d, background);
    }
    paint_strip(glyph_strips[2 * d + b], map, colours);
  }
}

CBitmap* strip_image(int i) { return i >= 0 && i < kStripCount ? strip_images[i].get() : nullptr; }

void release_strip_images() {
  release_scaled_strips();
  for (int i = 0; i < kStripCount; ++i) {
    std::unique_ptr<CBitmap> image = std::move(strip_images[i]);
    if (!image) continue;
    // Deselect only our own image; a context that no longer exists has nothing selected.
    CBitmap* selected = glyph_strips[i].SelectObject(nullptr);
    if (selected != image.get()) glyph_strips[i].SelectObject(selected);
    image->DeleteObject();
  }
  release_sheet();
}

void release_sheet() {
  CBitmap* selected = sheet_surface.SelectObject(nullptr);
  if (selected != &sheet_bitmap) sheet_surface.SelectObject(selected);
  sheet_bitmap.DeleteObject();
}

void reset_glyph_state() {
  release_strip_images();
  for (CDC& strip : glyph_strips) strip.DeleteDC();
  for (CDC& strip : scaled_strips) strip.DeleteDC();
  sheet_surface.DeleteDC();
}
