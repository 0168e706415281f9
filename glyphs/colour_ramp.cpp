// Shades of the glyph colour and the glow ring colours. Every step is one double
// operation in the written order, and doubles become channels by truncation, so the
// channels come out the same on every compiler and platform.
#include "glyphs/colour_ramp.h"

#include <algorithm>

#include "settings/saver_settings.h"

#if defined(_MSC_VER)
#pragma fp_contract(off)
#endif

namespace {

constexpr double kRingMultiplierHead = 0.8;   // shade 4
constexpr double kRingMultiplierTrail = 0.9;  // shades 0..3
constexpr double kGlyphRingLimit = 0.01;      // a ring below this is the glyph itself

unsigned truncate_channel(double v) { return static_cast<unsigned>(static_cast<int>(v)); }

COLORREF join(unsigned red, unsigned green, unsigned blue) { return red | green << 8 | blue << 16; }

unsigned toward_white(unsigned x, double t) {
  const unsigned x1 = x == 0 ? 1u : x;  // black still lightens
  const double gap = static_cast<double>(255u - x1);
  const double lifted = gap * t;
  return truncate_channel(lifted + static_cast<double>(x1));
}

unsigned blend(unsigned back, unsigned ring, double one_minus_h, double h) {
  const double back_term = static_cast<double>(back) * one_minus_h;
  const double ring_term = static_cast<double>(ring) * h;
  return truncate_channel(back_term + ring_term);
}

}  // namespace

SplitColor split_color(COLORREF color) {
  SplitColor s{color & 0xFFu, (color >> 8) & 0xFFu, (color >> 16) & 0xFFu, 0};
  s.max = std::max({s.red, s.green, s.blue});
  return s;
}

COLORREF scale_color(double f, COLORREF color) {
  const SplitColor c = split_color(color);
  // Negative or NaN factors would make channels outside 0..255; they give black like 0.
  if (!(f > 0.0)) f = 0.0;
  if (f <= 1.0) {
    return join(truncate_channel(static_cast<double>(c.red) * f), truncate_channel(static_cast<double>(c.green) * f),
                truncate_channel(static_cast<double>(c.blue) * f));
  }
  if (f > 2.0) f = 2.0;
  const double t = f - 1.0;
  return join(toward_white(c.red, t), toward_white(c.green, t), toward_white(c.blue, t));
}

COLORREF ring_color(double radius, double k, int shade, const SplitColor& background) {
  const double factor = shade_factors[shade];
  const double span = (radius - k) + 1.0;
  const double rings = radius + 1.0;
  double f;
  if (k < kGlyphRingLimit) {  // k = 0 included
    f = span * factor / rings;
  } else {
    const double m = shade == 4 ? kRingMultiplierHead : kRingMultiplierTrail;
    f = span * factor * m / rings;
  }
  COLORREF c = scale_color(f, saver_settings.lines_color);
  if (k > 0.0) {
    const SplitColor ring = split_color(c);
    if (ring.max < background.max) {
      const double h = f * 0.5;
      const double one_minus_h = 1.0 - h;
      c = join(blend(background.red, ring.red, one_minus_h, h), blend(background.green, ring.green, one_minus_h, h),
               blend(background.blue, ring.blue, one_minus_h, h));
    }
  }
  return c;
}
