// The rain's 15-bit linear congruential generator and the glyph choice drawn from it.
#include "rain/random_choice.h"

#include "rain/rain_arithmetic.h"
#include "res/sheet_geometry.h"
#include "settings/saver_settings.h"

namespace {

// The sheet cells at column 6 and 13 of the last row are never shown.
bool excluded(const GlyphCell& cell) { return cell.row == 9 && (cell.col == 6 || cell.col == 13); }

}  // namespace

void rain_seed(std::uint32_t seed) { rain::detail::generator = seed; }

std::uint32_t rain_generator_state() { return rain::detail::generator; }

std::uint32_t values_below(double fraction) {
  constexpr double k = 1.0 / 32767.0;  // as random_unit() scales
  // The first value that fails the test, by bisection over 0..32768.
  std::uint32_t lo = 0, hi = 32768;
  while (lo < hi) {
    const std::uint32_t mid = (lo + hi) / 2;
    if (fraction > static_cast<double>(mid) * k) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// A rejected choice is made again by a nested choice with its own bold draw, after which the
// outer choice draws its bold flag as well; the loop makes the same draws without the nesting.
void random_glyph(GlyphCell& cell) {
  int bold_draws = 1;
  for (;;) {
    cell.col = static_cast<std::int8_t>(rain::trunc_int(random_unit() * sheet::kColumns));
    cell.row = static_cast<std::int8_t>(rain::trunc_int(random_unit() * sheet::kRows));
    if (!excluded(cell)) break;
    ++bold_draws;
  }
  const double share = saver_settings.lines_bold * 0.01;
  for (int i = 0; i < bold_draws; ++i) {
    cell.bold = 0;
    const double d = random_unit();
    if (d <= share) cell.bold = 1;
  }
}
