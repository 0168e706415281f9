// One frame of the rain: the start-up ramp, moving and restarting the columns, the glyph
// ring on the cell grid, and the painting of every column under the occupancy rule.
#include "rain/frame_step.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "glyphs/strip_preparation.h"
#include "glyphs/strip_scaling.h"
#include "rain/band_replay.h"
#include "rain/column_layout.h"
#include "rain/paint_cache.h"
#include "rain/rain_arithmetic.h"
#include "rain/rain_state.h"
#include "rain/random_choice.h"
#include "res/sheet_geometry.h"
#include "run/run_state.h"
#include "settings/saver_settings.h"

namespace {

// x / d, rounded toward zero as C++ divides. For 0 <= x < 2^20 and d < 2^12 the high half of
// x times the rounded-up 2^32 / d is exactly the quotient, without a division per cell.
class Divisor {
 public:
  explicit Divisor(int d) : d_(d), m_(d > 0 && d < (1 << 12) ? (std::uint64_t{1} << 32) / unsigned(d) + 1 : 0) {}
  int operator()(int x) const {
    if (m_ != 0 && x >= 0 && x < (1 << 20)) return static_cast<int>((static_cast<std::uint64_t>(x) * m_) >> 32);
    return x / d_;
  }
  // The same where 0 <= x < 2^20 and d < 2^12 are known.
  int small(int x) const { return static_cast<int>((static_cast<std::uint64_t>(x) * m_) >> 32); }

 private:
  int d_;
  std::uint64_t m_;
};

// The paint key of each glyph of the sheet's grid and the two cells just past it, by strip.
// They depend on the strips' scale alone: made again only when it changes, not every frame.
class GlyphKeys {
 public:
  static constexpr int kColumns = sheet::kColumns + 1, kRows = sheet::kRows + 1;
  using Table = rain::PaintKey[kStripCount][kColumns * kRows];

  // The table of the strips' scale now.
  const Table& current() {
    const int factor = shown_strip_scale();
    if (!made_ || factor != factor_) {
      for (int s = 0; s < kStripCount; ++s)
        for (int col = 0; col < kColumns; ++col)
          for (int row = 0; row < kRows; ++row) {
            const StripPoint at = shown_strip_source(col, row, sheet::kOrigin);
            keys_[s][col * kRows + row] = rain::glyph_key(s, at.x, at.y);
          }
      factor_ = factor;
      made_ = true;
    }
    return keys_;
  }

 private:
  bool made_ = false;
  int factor_ = 0;
  Table keys_{};
};
GlyphKeys glyph_keys;

// What every paint of one frame shares, read once. Positions are logical: a paint at (x, y)
// covers the k x k-times larger block at (k x, k y) of the window.
struct Frame {
  Frame()
      : k(rain::scale()),
        cw(rain::pitch_w()),
        ch(rain::pitch_h()),
        width(rain::view_width()),
        height(rain::view_height()),
        device_cw(cw * k),
        device_ch(ch * k),
        by_w(cw),
        by_h(ch),
        corner_x(width - cw),
        corner_cx(by_w(corner_x)),
        dc(window_dc),
        window(window_dc ? window_dc->surface() : nullptr),
        background(saver_settings.lines_background),
        fill(rain::fill_key(fw::to_pixel(background))),
        change_below(values_below(saver_settings.lines_changing * 0.001)),
        keys(glyph_keys.current()) {
    for (int s = 0; s < kStripCount; ++s) strips[s] = shown_strip(s).surface();
  }
  int device(int v) const { return k == 1 ? v : rain::clamp_int(static_cast<long long>(v) * k); }

  int k, cw, ch, width, height, device_cw, device_ch;
  Divisor by_w, by_h;
  // Diverted paints go to the top-right cell; its logical x and cell column.
  int corner_x, corner_cx;
  CDC* dc;
  fw::Surface* window;
  const fw::Surface* strips[kStripCount];
  COLORREF background;
  rain::PaintKey fill;
  std::uint32_t change_below;  // generator values that change a glyph
  static constexpr int kKeyColumns = GlyphKeys::kColumns, kKeyRows = GlyphKeys::kRows;
  const GlyphKeys::Table& keys;
  // Whether the paint cache follows the window and strips, so columns may look it up directly;
  // then the cache's entries of the corner's cell column, the corner within its cell, and the
  // key of each strip's corner block.
  bool followed = false;
  rain::PaintCache::Column corner_cache;
  int corner_dx = 0;
  rain::PaintKey corner_keys[kStripCount] = {};

  // For a frame step: brings the paint cache in step with the window and strips.
  void follow_cache() {
    followed = window && rain::paint_cache.follow(*window, device_cw, device_ch, strips);
    if (!followed || corner_x < 0 || height < 0) return;  // (else the corner is never clipped)
    corner_cache = rain::paint_cache.column(*window, corner_cx);
    corner_dx = device(corner_x) - corner_cx * device_cw;
    const StripPoint at = shown_strip_source(0, 0, 0);
    for (int s = 0; s < kStripCount; ++s)
      if (strips[s])
        corner_keys[s] = rain::paint_cache.glyph_paint_key(*strips[s], s, at.x, at.y, device_cw, device_ch);
    for (std::size_t shade = 0; shade < 5; ++shade)
      if (corner_keys[2 * shade] == corner_keys[2 * shade + 1]) shade_corner_keys[shade] = corner_keys[2 * shade];
  }
  // The corner key of both strips of a shade where they are the same (then a diverted paint
  // already shown needs no boldness), else 0.
  rain::PaintKey shade_corner_keys[5] = {};
};

// Cells beyond the map have no flag; their paints follow no occupancy rule. Returns whether
// the cell (cx >= 0, cy >= 0) was painted before in this frame, and marks it.
bool flag_was_set(int cx, int cy) {
  if (cx >= kMapColumns || cy >= kMapRows) return false;
  return occupancy_map.test_and_set(static_cast<std::size_t>(cy) +
                                    static_cast<std::size_t>(kMapRows) * static_cast<std::size_t>(cx));
}

// A paint's logical position and the cell that holds it (x / cw, y / ch).
struct Spot {
  int x, y, cx, cy;
};

Spot spot_of(const Frame& f, int x, int y) { return Spot{x, y, f.by_w(x), f.by_h(y)}; }

// The erase of one cell. Erases in the top row never test nor set a flag.
void erase(const Frame& f, Spot p) {
  if (p.cx >= 0 && p.cy > 0 && flag_was_set(p.cx, p.cy)) p = Spot{f.corner_x, 0, f.corner_cx, 0};
  if (!f.dc) return;
  const int x = f.device(p.x), y = f.device(p.y);
  if (f.window &&
      rain::paint_cache.shows_in(*f.window, x, y, p.cx, p.cy, f.device_cw, f.device_ch, f.fill, nullptr, 0)) {
    f.dc->SetBkColor(f.background);  // as the fill would have left it
    return;
  }
  f.dc->FillSolidRect(x, y, f.device_cw, f.device_ch, f.background);
  if (f.window) rain::paint_cache.painted(*f.window, x, y, f.fill);
}

// Copies a glyph block from a strip and records it.
[[gnu::noinline]] void paint_glyph(const Frame& f, int x, int y, const fw::Surface& strip, rain::PaintKey key,
                                   StripPoint source) {
  f.window->copy_from(x, y, f.device_cw, f.device_ch, strip, source.x, source.y);
  rain::paint_cache.painted(*f.window, x, y, key);
}

// The copy of the cell at `origin` + 20 (col, row) of strip 2 * shade + bold to p, the
// occupancy rule applied. The frame step's every cell comes here: inline, and skipped early.
[[gnu::always_inline]] inline void copy_glyph(const Frame& f, Spot p, int col, int row, int origin, int shade,
                                              int bold) {
  const long long lx = p.x, ly = p.y;
  if (lx + f.cw < 0 || ly + f.ch < 0 || p.x > f.width || p.y > f.height) return;
  if (shade < 0 || shade > 4 || bold < 0 || bold > 1 || !f.window) return;
  const int slot = 2 * shade + bold;
  const fw::Surface* strip = f.strips[slot];
  if (!strip) return;  // no copy without both surfaces
  // Scaled cells copy from strips enlarged by the same factor.
  const StripPoint source = shown_strip_source(col, row, origin);
  const rain::PaintKey key =
      rain::paint_cache.glyph_paint_key(*strip, slot, source.x, source.y, f.device_cw, f.device_ch);
  const int x = f.device(p.x), y = f.device(p.y);
  if (rain::paint_cache.shows_in(*f.window, x, y, p.cx, p.cy, f.device_cw, f.device_ch, key, strip, slot)) return;
  paint_glyph(f, x, y, *strip, key, source);
}

// A paint that lost its cell to an earlier one goes to the corner, with the strip's own
// top-left corner, which holds only the background colour.
[[gnu::noinline]] void diverted_glyph(const Frame& f, int shade, int bold) {
  copy_glyph(f, Spot{f.corner_x, 0, f.corner_cx, 0}, 0, 0, 0, shade, bold);
}

// The same where the corner already shows the paint, in fewer steps.
[[gnu::always_inline]] inline void divert(const Frame& f, int shade, int bold) {
  const auto slot = static_cast<unsigned>(2 * shade + bold);
  if (f.corner_cache && static_cast<unsigned>(shade) <= 4 && static_cast<unsigned>(bold) <= 1 && f.strips[slot] &&
      f.corner_cache.shows(0, f.corner_dx, 0, f.corner_keys[slot]))
    return;
  diverted_glyph(f, shade, bold);
}

// divert() for a cell whose glyph may be unread yet: where the corner shows what either
// boldness would paint there, the cell is not read (it is often far out of the caches).
[[gnu::always_inline]] inline void divert(const Frame& f, int shade, const GlyphCell& cell) {
  const std::size_t plain = 2 * static_cast<std::size_t>(shade);  // the strip of the plain glyphs
  if (f.corner_cache && static_cast<unsigned>(shade) <= 4 && f.shade_corner_keys[shade] != 0 && f.strips[plain] &&
      f.strips[plain + 1] && f.corner_cache.shows(0, f.corner_dx, 0, f.shade_corner_keys[shade]))
    return;
  divert(f, shade, cell.bold);
}

[[gnu::always_inline]] inline void glyph(const Frame& f, Spot p, int col, int row, int shade, int bold) {
  if (p.cx >= 0 && p.cy >= 0 && flag_was_set(p.cx, p.cy)) divert(f, shade, bold);
  else copy_glyph(f, p, col, row, sheet::kOrigin, shade, bold);
}

// During the first 600 frames only some columns run.
bool active(int i, int n) {
  if (n < 100) return i == 0;
  if (n <= 600) return i < n / 20;
  return true;
}

// Slots written out of range (only by hand, never by start_column) are started afresh.
bool valid(const RainColumn& c) {
  return c.length >= 1 && c.length <= kCellSlots && c.rotation >= 0 && c.rotation < c.length;
}

// Changes past the cell table are skipped.
void change_glyph(RainColumn& c, long long k) {
  if (k >= 0 && k < kCellSlots) random_glyph(c.cells[k]);
}

// Where a column's cells go in this frame, after its move.
struct ColumnPass {
  double w;        // the head cell's y
  long long last;  // cells from the head up to this one are visited
  bool changed;    // the head entered another row
};

ColumnPass move_column(const Frame& f, int i) {
  RainColumn& c = rain_columns[i];
  const SaverSettings& s = saver_settings;
  const int ch = f.ch;

  c.head_y = c.head_y + c.speed;
  const double tail_drop = static_cast<double>(static_cast<long long>(ch) * c.length);
  if ((c.head_y - tail_drop) - c.speed > f.height) start_column(i);

  const double ys = static_cast<double>(static_cast<long long>(rain::trunc_int(c.head_y / ch)) * ch);
  const bool changed = ys != c.row_y;
  if (changed) c.row_y = ys;

  double w = c.head_y;
  long long moved_rows = 0;
  if (s.lines_grid != 0) {
    w = ys;
    if (ys != c.grid_y) {
      c.rotation = c.rotation + 1;
      if (c.rotation >= c.length) c.rotation = 0;
      moved_rows = rain::trunc_int((w - c.grid_y) / ch);
      c.grid_y = w;
    }
  }
  if (s.lines_grid == 2) c.rotation = 0;
  return ColumnPass{w, static_cast<long long>(c.length) + moved_rows + 2, changed};
}

// What decides a column's glyphs in this frame, read once: nothing in the walk changes it.
struct GlyphRule {
  GlyphRule(const Frame& f, const RainColumn& c, const ColumnPass& pass)
      : length(c.length),
        rotation(c.rotation),
        by_length(c.length),
        change_below(f.change_below),
        head_changes(saver_settings.lines_fchanging != 0 && pass.changed),
        head_rotates(saver_settings.lines_fchanging != 0),
        head_bold(saver_settings.lines_fbold != 0) {}
  int length, rotation;
  Divisor by_length;
  std::uint32_t change_below;  // generator values that change a glyph
  bool head_changes;           // the head changes as it enters another row
  bool head_rotates;           // the head shows the rotated ring's cell too
  bool head_bold;
};

// The glyph of cell j < length of a column: which sheet cell, shade and boldness.
struct CellGlyph {
  int col, row, shade, bold;
};

// The glyph changes of cell j, its one draw made, then what it shows (shade -1: an erase).
[[gnu::always_inline]] inline CellGlyph glyph_of(RainColumn& c, const GlyphRule& r, long long j) {
  long long k = 0;
  if (j != 0 || r.head_rotates) {
    k = j - r.rotation;
    if (k < 0) k += r.length;
  }
  if (random_value() < r.change_below) change_glyph(c, k);
  if (r.head_changes && j == 0) change_glyph(c, k);
  if (j >= r.length) return CellGlyph{0, 0, -1, 0};
  // Here 0 <= k < length.
  const GlyphCell& cell = c.cells[k];
  // Here j < length <= 1200: 4 (length - j) is small, the quotient at most 4.
  const int shade = r.by_length.small(4 * (r.length - static_cast<int>(j)));
  const int bold = (r.head_bold && j == 0) ? 1 : cell.bold;
  return CellGlyph{cell.col, cell.row, shade, bold};
}

// One column's cells in this frame: its x and the cell column of its paints.
struct ColumnCells {
  int x, cx;
  // Whether the cells' flags are in the map, and the index of the column's first one.
  bool flagged;
  std::size_t flag_base;
  // Whether the column's cells lie across the window (x + cw >= 0 and x <= width).
  bool across;
  // Where w is an int in [0, 2^30), cells at and under the top edge have y = y0 - ch j
  // and sit in row cy0 - j; otherwise every cell's y is worked out in floating point.
  bool counted;
  int y0, cy0;
  // For a counted column at x >= 0: the paint cache's entries of its cell column and the
  // corner of every paint within its cell, in window pixels.
  rain::PaintCache::Column cache;
  int dx, dy;
};

ColumnCells cells_of(const Frame& f, const RainColumn& c, const ColumnPass& pass) {
  ColumnCells v{};
  v.x = rain::trunc_int(c.x);
  v.cx = f.by_w(v.x);
  v.flagged = v.cx >= 0 && v.cx < kMapColumns;
  v.flag_base = v.flagged ? static_cast<std::size_t>(kMapRows) * static_cast<std::size_t>(v.cx) : 0;
  v.across = static_cast<long long>(v.x) + f.cw >= 0 && v.x <= f.width;
  constexpr double kCountedLimit = 1 << 30;
  v.counted = pass.w >= 0 && pass.w < kCountedLimit &&
              static_cast<double>(f.ch) * static_cast<double>(pass.last) < kCountedLimit;
  v.y0 = v.counted ? static_cast<int>(pass.w) : 0;
  v.cy0 = f.by_h(v.y0);
  if (v.counted && f.followed && v.x >= 0) {
    v.cache = rain::paint_cache.column(*f.window, v.cx);
    v.dx = f.k * (v.x - v.cx * f.cw);
    v.dy = f.k * (v.y0 - v.cy0 * f.ch);
  }
  return v;
}

// glyph() for a cell of a counted column at row cy >= 0: the same rule, in fewer steps.
[[gnu::always_inline]] inline void counted_glyph(const Frame& f, const ColumnCells& v, int y, int cy, CellGlyph g) {
  if (v.flagged && cy < kMapRows && occupancy_map.test_and_set(v.flag_base + static_cast<std::size_t>(cy))) {
    divert(f, g.shade, g.bold);
    return;
  }
  if (!v.across || y > f.height) return;
  const auto col = static_cast<unsigned>(g.col), row = static_cast<unsigned>(g.row);
  if (col >= Frame::kKeyColumns || row >= Frame::kKeyRows || static_cast<unsigned>(g.bold) > 1 || !f.window) {
    copy_glyph(f, Spot{v.x, y, v.cx, cy}, g.col, g.row, sheet::kOrigin, g.shade, g.bold);
    return;
  }
  const int slot = 2 * g.shade + g.bold;
  const fw::Surface* strip = f.strips[slot];
  if (!strip) return;
  const rain::PaintKey key = f.keys[slot][col * Frame::kKeyRows + row];
  const int dx = f.device(v.x), dy = f.device(y);
  const bool shown =
      v.cache ? v.cache.shows(cy, v.dx, v.dy, key)
              : rain::paint_cache.shows_in(*f.window, dx, dy, v.cx, cy, f.device_cw, f.device_ch, key, strip, slot);
  if (!shown) paint_glyph(f, dx, dy, *strip, key, shown_strip_source(g.col, g.row, sheet::kOrigin));
}

// Takes the generator's next kDrawBlock values when none of them is below `below`, else takes
// none. Each value is worked out from the state now with a multiply of its own, so the block
// costs about one step of the generator's chain instead of eight.
constexpr int kDrawBlock = 8;
bool skip_draws_below(std::uint32_t below) {
  static constexpr auto kJumps = [] {
    std::array<GeneratorJump, kDrawBlock> j{};
    for (int i = 0; i < kDrawBlock; ++i) j[static_cast<std::size_t>(i)] = generator_jump(i + 1);
    return j;
  }();
  const std::uint32_t state = rain::detail::generator;
  bool hit = false;
  for (const GeneratorJump& j : kJumps) hit |= generator_value(j.a * state + j.c) < below;
  if (hit) return false;
  rain::detail::generator = kJumps.back().a * state + kJumps.back().c;
  return true;
}

// The draws of cells 1 .. end - 1 (end <= length) in turn, and the glyph changes they make.
// Where changes are rare, blocks of draws that change nothing are taken at once.
void draw_changes(RainColumn& c, const GlyphRule& r, int end) {
  constexpr std::uint32_t kBlocksBelow = 2048;  // at most half the blocks change a glyph
  const bool blocks = r.change_below < kBlocksBelow;
  int k = 1 - r.rotation;
  if (k < 0) k += r.length;
  for (int j = 1; j < end;) {
    if (blocks && end - j >= kDrawBlock && skip_draws_below(r.change_below)) {
      j += kDrawBlock;
      k += kDrawBlock;
      if (k >= r.length) k -= r.length;  // a block fits in the column: length > kDrawBlock
      continue;
    }
    const int stop = blocks ? std::min(end, j + kDrawBlock) : end;
    for (; j < stop; ++j) {
      if (random_value() < r.change_below) change_glyph(c, k);
      if (++k == r.length) k = 0;
    }
  }
}

// The first cell of a counted column that is not under the window's bottom edge.
int first_shown(const Frame& f, const ColumnCells& v) {
  return v.y0 <= f.height ? 0 : (v.y0 - f.height + f.ch - 1) / f.ch;
}

// Cell j of a counted column where the window does not show it: only its flag counts, and
// a paint that loses its cell goes to the corner.
[[gnu::always_inline]] inline void hidden_glyph(const Frame& f, const RainColumn& c, const GlyphRule& r,
                                                const ColumnCells& v, int j, int k) {
  const int cy = v.cy0 - j;
  if (v.flagged && cy < kMapRows && occupancy_map.test_and_set(v.flag_base + static_cast<std::size_t>(cy)))
    divert(f, r.by_length.small(4 * (r.length - j)), c.cells[k]);
}

// The paints of cells 1 .. end - 1 (end <= length) of a counted column: those under the
// bottom edge (or all, beside the window), then the shown ones.
void paint_counted(const Frame& f, const RainColumn& c, const GlyphRule& r, const ColumnCells& v, int shown, int end) {
  int k = 1 - r.rotation;
  if (k < 0) k += r.length;
  int j = 1;
  for (; j < shown; ++j) {
    hidden_glyph(f, c, r, v, j, k);
    if (++k == r.length) k = 0;
  }
  for (; j < end; ++j) {
    const GlyphCell& cell = c.cells[k];
    const int shade = r.by_length.small(4 * (r.length - j));
    counted_glyph(f, v, v.y0 - f.ch * j, v.cy0 - j, CellGlyph{cell.col, cell.row, shade, cell.bold});
    if (++k == r.length) k = 0;
  }
}

// The cells of a counted column from the head while they have a glyph and lie at or under the
// top edge (y = y0 - ch j >= 0 while j <= cy0); returns the first cell it left. The head goes
// first. The others then make their draws, and only then their paints: a change reaches only
// its own cell, as each of them shows another cell of the ring (j -> j - rotation modulo the
// length), and each is read after its own change; the head may share its cell (cell 0, when it
// does not rotate) with a later one, so it is read before their changes.
long long walk_counted(const Frame& f, RainColumn& c, const ColumnPass& pass, const ColumnCells& v,
                       const GlyphRule& r) {
  const long long last = std::min({pass.last + 1, static_cast<long long>(r.length), v.cy0 + 1LL});
  if (last <= 0) return 0;
  const int end = static_cast<int>(last);
  const int shown = std::clamp(v.across ? first_shown(f, v) : end, 1, std::max(end, 1));
  counted_glyph(f, v, v.y0, v.cy0, glyph_of(c, r, 0));
  draw_changes(c, r, end);
  paint_counted(f, c, r, v, shown, end);
  return end;
}

void step_column(const Frame& f, int i) {
  RainColumn& c = rain_columns[i];
  if (!valid(c)) start_column(i);
  const ColumnPass pass = move_column(f, i);
  const ColumnCells v = cells_of(f, c, pass);
  const GlyphRule r(f, c, pass);
  const int ch = f.ch;
  for (long long j = v.counted ? walk_counted(f, c, pass, v, r) : 0; j <= pass.last; ++j) {
    const int y = rain::trunc_int(pass.w - static_cast<double>(static_cast<long long>(ch) * j));
    if (static_cast<long long>(y) + ch < 0) break;
    const CellGlyph g = glyph_of(c, r, j);
    const Spot p{v.x, y, v.cx, f.by_h(y)};
    if (j >= r.length) erase(f, p);
    else glyph(f, p, g.col, g.row, g.shade, g.bold);
  }
}

}  // namespace

namespace {

void step_columns(const Frame& f) {
  const int in_use = rain::columns_in_use();
  const int n = frame_counter;
  for (int i = 0; i < in_use; ++i) {
    if (!active(i, n)) {
      // While the ramp holds columns back, the first column runs at a fixed pace.
      rain_columns[0].speed = 3.0;
      return;
    }
    step_column(f, i);
  }
}

// A frame's pixel writes, held while its paints are decided in order, then made on the band
// threads. Frames that write millions of pixels (no grid: every cell moves) spend most of
// their time in those copies, meeting window memory out of the caches.
fw::HeldWrites held_writes;
long long last_written = 0;  // pixels the last frame wrote

}  // namespace

void rain_step() {
  occupancy_map.clear();
  if (saver_settings.lines_cnt < 1) return;
  Frame f;
  f.follow_cache();
  const long long before = f.window ? f.window->written() : 0;
  // Frames alike follow each other: the last one's writes tell whether this one gains.
  const bool hold = f.window && rain::band_replay.worth(last_written);
  if (hold) {
    // Room for every paint of the frame: holding them allocates nothing then.
    const auto bound = static_cast<std::size_t>(rain::columns_in_use()) * (kCellSlots + 3);
    held_writes.reserve(std::min<std::size_t>(bound, std::size_t{1} << 18));
    f.window->hold_writes(&held_writes);
  }
  step_columns(f);
  if (hold) {
    f.window->hold_writes(nullptr);
    rain::band_replay.replay(held_writes);
    held_writes.clear();
  }
  last_written = f.window ? f.window->written() - before : 0;
}

void erase_cell(int x, int y) {
  const Frame f;
  erase(f, spot_of(f, x, y));
}

void blit_glyph(int col, int row, int x, int y, int shade, int bold) {
  const Frame f;
  glyph(f, spot_of(f, x, y), col, row, shade, bold);
}
