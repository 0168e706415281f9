// The rain's one source of randomness and the glyph choice made from it.
#pragma once

#include <cstdint>

#include "rain/rain_state.h"

namespace rain::detail {
// The 15-bit linear congruential generator's state; inline so that the frame step's draw per
// cell costs a multiply and an add, not a call.
inline std::uint32_t generator = 0;
}  // namespace rain::detail

void rain_seed(std::uint32_t seed);
std::uint32_t rain_generator_state();
// The next value of the generator, 0..32767.
inline std::uint32_t random_value() {
  rain::detail::generator = rain::detail::generator * 214013u + 2531011u;
  return (rain::detail::generator >> 16) & 0x7FFFu;
}
// random_value() scaled to a uniform number in [0, 1], both ends included.
inline double random_unit() {
  constexpr double k = 1.0 / 32767.0;  // correctly rounded, so 32767 * k is exactly 1.0
  return static_cast<double>(random_value()) * k;
}
// The number of generator values v with `fraction > random_unit()` for that value: such a test
// is `v < values_below(fraction)`. (The scaled values rise with v.)
std::uint32_t values_below(double fraction);
void random_glyph(GlyphCell& cell);
