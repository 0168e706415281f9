// What the tests expect of the program's fixed facts, written once from what the program must
// be, never taken from its code: a test that compares the code with these catches a change on
// either side. The Wine suite and the measuring scripts read the same lines through
// tests/support/expected_facts.sh, so keep each fact on one line, a raw string or a number.
#pragma once

#include <cstdint>

namespace expected {

// The key below HKEY_CURRENT_USER, and the INI section on Linux, that holds the settings.
inline constexpr char settings_key[] = R"(software\veltranescr_qz48)";
// The title of the rain window, by which a second start finds the first.
inline constexpr char window_title[] = R"(Veltrane_qz48)";
// The name of the lock that keeps a second full-screen saver out.
inline constexpr char instance_lock[] = R"(VELTRANE_QZ48)";
// Input within this many milliseconds of the run loop's start does not end the saver.
inline constexpr int grace_period_ms = 700;
// A harness that waits past the grace period adds this for the clock's steps.
inline constexpr int grace_margin_ms = 50;

// The pixel (0x00RRGGBB) that shows a COLORREF (0x00BBGGRR): red and blue trade places.
constexpr std::uint32_t pixel_of_colorref(std::uint32_t c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// The glyph colour by default, a COLORREF: red 0, green 255, blue 100.
inline constexpr std::uint32_t default_glyph_colour = 0x0064FF00;
// The head's nearly white shade of the default glyph colour, as a 0x00RRGGBB pixel
// (216, 255, 231).
inline constexpr std::uint32_t default_head_pixel = 0xD8FFE7;

}  // namespace expected
