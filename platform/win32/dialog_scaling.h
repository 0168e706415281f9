// The arithmetic of laying a dialog template out at a DPI, as the system's dialog manager does:
// the font's pixel height from its point size, then dialog units to pixels (platform/
// dialog_units.h). No <windows.h> here, so it can be checked on any platform.
#pragma once

#include "platform/dialog_units.h"

namespace platform::win32 {

struct PixelRect {
  int x, y, w, h;
};

// The font height to ask for (negative: the character height without internal leading).
int font_height(int points, int dpi);

// Each coordinate and extent converted on its own, as controls are made from a template.
PixelRect to_pixels(int x, int y, int w, int h, DialogUnits units);

}  // namespace platform::win32
