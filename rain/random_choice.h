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
// One step of the generator: state * kGeneratorMultiplier + kGeneratorIncrement (mod 2^32).
inline constexpr std::uint32_t kGeneratorMultiplier = 214013u, kGeneratorIncrement = 2531011u;
// The value (0..32767) that a state gives.
constexpr std::uint32_t generator_value(std::uint32_t state) { return (state >> 16) & 0x7FFFu; }
// The next value of the generator, 0..32767.
inline std::uint32_t random_value() {
  rain::detail::generator = rain::detail::generator * kGeneratorMultiplier + kGeneratorIncrement;
  return generator_value(rain::detail::generator);
}
// The generator's step taken n times over: the state then is a * state + c (mod 2^32).
struct GeneratorJump {
  std::uint32_t a = 1, c = 0;
};
constexpr GeneratorJump generator_jump(int n) {
  GeneratorJump j;
  for (int i = 0; i < n; ++i)
    j = GeneratorJump{j.a * kGeneratorMultiplier, j.c * kGeneratorMultiplier + kGeneratorIncrement};
  return j;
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
