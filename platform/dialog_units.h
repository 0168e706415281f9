// Dialog units, as every backend lays a template out: a horizontal unit is a quarter of the
// dialog font's average character width, a vertical one an eighth of its height, each value
// rounded on its own as Windows' dialog manager rounds. Also where a centred dialog stands.
#pragma once

#include "platform/backend.h"

namespace platform {

// The 52 letters whose extent gives a font's average character width.
inline constexpr char kBaseUnitLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// a * b / c rounded to the nearest integer, halves away from zero, as Win32's MulDiv (c != 0).
int mul_div(int a, int b, int c);

struct DialogUnits {
  int base_x = 6;   // average character width, pixels (the 8-point dialog font's at 96 DPI)
  int base_y = 13;  // character height, pixels
  int x(int units) const { return mul_div(units, base_x, 4); }
  int y(int units) const { return mul_div(units, base_y, 8); }
  // A template's rectangle in pixels, relative to its parent's origin: position and extent
  // each converted on their own, not the far edge.
  IRect rect(int left, int top, int width, int height) const {
    return IRect{x(left), y(top), x(left) + x(width), y(top) + y(height)};
  }
};

// From the extent of kBaseUnitLetters and the font's height, both in pixels.
DialogUnits base_units(int letters_width, int text_height);

// Pixels of an edit box that its text cannot use: an edit box without automatic scrolling
// takes only as many digits as fit in the rest.
inline constexpr int kEditMargins = 4;

// A child's rectangle relative to its parent's origin, moved onto the parent's rectangle.
inline IRect in_parent(const IRect& r, const IRect& parent) {
  return IRect{parent.left + r.left, parent.top + r.top, parent.left + r.right, parent.top + r.bottom};
}

// A top-level window of this size centred on the screen (a template's DS_CENTER).
IRect centred(const IRect& screen, int width, int height);

}  // namespace platform
