// Dialog-unit arithmetic shared by the backends.
#include "platform/dialog_units.h"

#include <cstdint>

namespace platform {

// Does dialog-unit and centring sums in whole numbers: mul_div multiplies in 64 bits and rounds on
// magnitudes, so 7 * 6 / 4 gives 11 and -7 * 6 / 4 gives -11.
int mul_div(int a, int b, int c) {
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int64_t half = (c < 0 ? -c : c) / 2;
  const bool negative = (product < 0) != (c < 0);
  const std::int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -c : c);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

// Dividing by 26, adding 1 and halving rounds the 52-letter average: 338 pixels give 13, then 7.
DialogUnits base_units(int letters_width, int text_height) {
  return DialogUnits{(letters_width / 26 + 1) / 2, text_height};
}

IRect centred(const IRect& screen, int width, int height) {
  const int left = screen.left + (screen.width() - width) / 2;
  const int top = screen.top + (screen.height() - height) / 2;
  return IRect{left, top, left + width, top + height};
}

}  // namespace platform
