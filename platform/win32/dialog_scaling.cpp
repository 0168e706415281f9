// Dialog-unit arithmetic for laying the settings dialog out again at another monitor's DPI.
#include "platform/win32/dialog_scaling.h"

#include <cstdint>

namespace platform::win32 {

int mul_div(int a, int b, int c) {
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int64_t half = (c < 0 ? -c : c) / 2;
  const bool negative = (product < 0) != (c < 0);
  const std::int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -c : c);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

int font_height(int points, int dpi) { return -mul_div(points, dpi, 72); }

BaseUnits base_units(int letters_width, int text_height) {
  return BaseUnits{(letters_width / 26 + 1) / 2, text_height};
}

PixelRect to_pixels(int x, int y, int w, int h, BaseUnits units) {
  return PixelRect{mul_div(x, units.x, 4), mul_div(y, units.y, 8), mul_div(w, units.x, 4), mul_div(h, units.y, 8)};
}

}  // namespace platform::win32
