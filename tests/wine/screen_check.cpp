// Checks a screenshot taken under Wine against what the rain can draw.
//
//   screen_check rain PNG X Y W H COLOR BACKGROUND MIN_HEADS
//     every pixel of the rectangle is a colour the glyph strips of COLOR on BACKGROUND (both
//     COLORREF, as stored in the registry) can hold, and at least MIN_HEADS pixels have the
//     head shade;
//   screen_check uniform PNG X Y W H RRGGBB
//     every pixel of the rectangle has the one colour 0xRRGGBB;
//   screen_check blocks PNG X Y W H K
//     every pixel of the rectangle equals the first of its K x K block (blocks aligned to the
//     picture), as glyphs drawn at factor K on a grid of whole cells are.
// Prints what it counted; exits 0 when the picture passes, 1 when not, 2 on bad arguments.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/cdc.h"
#include "glyphs/colour_ramp.h"
#include "settings/saver_settings.h"
#include "tests/support/png_reader.h"
#include "tests/support/strip_palette.h"

namespace {

struct Area {
  int x, y, w, h;
};

bool inside(const Picture& p, const Area& a) {
  return a.x >= 0 && a.y >= 0 && a.w > 0 && a.h > 0 && a.x + a.w <= p.width && a.y + a.h <= p.height;
}

int check_rain(const Picture& p, const Area& a, COLORREF color, COLORREF background, long min_heads) {
  saver_settings.lines_color = color;  // the ring colours derive from it
  const auto palette = strip_palette(background);
  const std::uint32_t head = fw::to_pixel(scale_color(shade_factors[4], color));
  const std::uint32_t back = fw::to_pixel(background);
  long heads = 0, backs = 0, foreign = 0;
  std::uint32_t first_foreign = 0;
  for (int y = a.y; y < a.y + a.h; ++y)
    for (int x = a.x; x < a.x + a.w; ++x) {
      const std::uint32_t px = p.at(x, y);
      if (px == head) ++heads;
      if (px == back) ++backs;
      if (!palette.count(px)) {
        if (foreign++ == 0) first_foreign = px;
      }
    }
  std::printf("heads=%ld background=%ld foreign=%ld", heads, backs, foreign);
  if (foreign) std::printf(" first_foreign=%06X", first_foreign);
  std::printf(" head_colour=%06X\n", head);
  return heads >= min_heads && foreign == 0 ? 0 : 1;
}

int check_uniform(const Picture& p, const Area& a, std::uint32_t rgb) {
  long other = 0;
  for (int y = a.y; y < a.y + a.h; ++y)
    for (int x = a.x; x < a.x + a.w; ++x) other += p.at(x, y) != rgb ? 1 : 0;
  std::printf("other=%ld\n", other);
  return other == 0 ? 0 : 1;
}

int check_blocks(const Picture& p, const Area& a, int k) {
  long broken = 0, lit = 0;
  for (int y = a.y; y < a.y + a.h; ++y)
    for (int x = a.x; x < a.x + a.w; ++x) {
      broken += p.at(x, y) != p.at(x - x % k, y - y % k) ? 1 : 0;
      lit += p.at(x, y) != 0 ? 1 : 0;
    }
  std::printf("broken=%ld lit=%ld\n", broken, lit);
  return broken == 0 && lit > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool rain = argc == 10 && std::strcmp(argv[1], "rain") == 0;
  const bool uniform = argc == 8 && std::strcmp(argv[1], "uniform") == 0;
  const bool blocks = argc == 8 && std::strcmp(argv[1], "blocks") == 0;
  if (!rain && !uniform && !blocks) {
    std::fprintf(stderr,
                 "usage: screen_check rain PNG X Y W H COLOR BACKGROUND MIN_HEADS\n"
                 "       screen_check uniform PNG X Y W H RRGGBB\n"
                 "       screen_check blocks PNG X Y W H K\n");
    return 2;
  }
  Picture picture;
  if (!read_png(argv[2], picture)) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  const Area area{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
  if (!inside(picture, area)) {
    std::fprintf(stderr, "the rectangle is not inside the %dx%d picture\n", picture.width, picture.height);
    return 2;
  }
  if (rain)
    return check_rain(picture, area, static_cast<COLORREF>(std::strtoul(argv[7], nullptr, 10)),
                      static_cast<COLORREF>(std::strtoul(argv[8], nullptr, 10)), std::atol(argv[9]));
  if (blocks) return check_blocks(picture, area, std::max(std::atoi(argv[7]), 1));
  return check_uniform(picture, area, static_cast<std::uint32_t>(std::strtoul(argv[7], nullptr, 16)));
}
