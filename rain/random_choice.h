// The rain's one source of randomness and the glyph choice made from it.
#pragma once

#include <cstdint>

#include "rain/rain_state.h"

void rain_seed(std::uint32_t seed);
std::uint32_t rain_generator_state();
// A uniform number in [0, 1], both ends included, from the 15-bit generator.
double random_unit();
void random_glyph(GlyphCell& cell);
