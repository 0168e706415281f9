// Dialog-unit arithmetic for laying the settings dialog out again at another monitor's DPI.
#include "platform/win32/dialog_scaling.h"

namespace platform::win32 {

int font_height(int points, int dpi) { return -mul_div(points, dpi, 72); }

PixelRect to_pixels(int x, int y, int w, int h, DialogUnits units) {
  return PixelRect{units.x(x), units.y(y), units.x(w), units.y(h)};
}

}  // namespace platform::win32
