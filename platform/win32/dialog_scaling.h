// The arithmetic of laying a dialog template out at a DPI, as the system's dialog manager does:
// the font's pixel height from its point size, the base units from the font, and dialog units
// to pixels. No <windows.h> here, so it can be checked on any platform.
#pragma once

namespace platform::win32 {

// The 52 letters whose extent gives the dialog manager's average character width.
inline constexpr char kBaseUnitLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct BaseUnits {
  int x = 6;   // average character width, pixels: a horizontal dialog unit is a quarter of it
  int y = 13;  // character height, pixels: a vertical dialog unit is an eighth of it
};

struct PixelRect {
  int x, y, w, h;
};

// Rounds a * b / c to the nearest integer, halves away from zero, as Win32's MulDiv (c != 0).
int mul_div(int a, int b, int c);

// The font height to ask for (negative: the character height without internal leading).
int font_height(int points, int dpi);

// From the extent of kBaseUnitLetters and the font's height (tmHeight), both in pixels.
BaseUnits base_units(int letters_width, int text_height);

// Each coordinate and extent converted on its own, as controls are made from a template.
PixelRect to_pixels(int x, int y, int w, int h, BaseUnits units);

}  // namespace platform::win32
