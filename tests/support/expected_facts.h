// What the tests expect of the program's fixed facts, written once from what the program must
// be, never taken from its code: a test that compares the code with these catches a change on
// either side. The Wine suite and the measuring scripts read the same lines through
// tests/support/expected_facts.sh, so keep each fact on one line, a raw string or a number.
#pragma once

#include <cstdint>
#include <string_view>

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

// The stored settings as they are defined and documented: name, range, default, option.
struct Setting {
  const char* name;
  // The documented range: "1 to 400", "1 to lines_len_hi", "0 or 1" for a flag.
  const char* range;
  long low;
  long high;  // for a range bound by another setting, the bound's own highest value
  long default_value;
  const char* option;  // the program's option for it, without its dashes
};

inline constexpr Setting settings[] = {
    {"lines_cnt", "1 to 400", 1, 400, 50, "columns"},
    {"lines_len_hi", "1 to 200", 1, 200, 50, "length"},
    {"lines_len_low", "1 to lines_len_hi", 1, 200, 5, "length-min"},
    {"lines_speed", "1 to 200", 1, 200, 20, "speed"},
    {"lines_speed_low", "1 to lines_speed", 1, 200, 1, "speed-min"},
    {"lines_bold", "0 to 100", 0, 100, 20, "bold"},
    {"lines_fbold", "0 or 1", 0, 1, 1, "first-bold"},
    {"lines_changing", "0 to 100", 0, 100, 10, "changing"},
    {"lines_fchanging", "0 or 1", 0, 1, 0, "first-changing"},
    {"lines_grid", "0 to 2", 0, 2, 1, "grid"},
    {"lines_font", "0 or 1", 0, 1, 1, "small-font"},
    {"lines_color", "0 to 16777215", 0, 16777215, 6618880, "colour"},  // red 0, green 255, blue 100
    {"lines_background", "0 to 16777215", 0, 16777215, 0, "background"},
    {"lines_timeout", "0 to 2147483647", 0, 2147483647, 0, "timeout"},
    {"lines_multimon", "0 or 1", 0, 1, 1, "multi-monitor"},
    {"lines_scale", "0 to 4", 0, 4, 0, "scale"},
};

// The setting of a name or of an option (without its dashes); null when there is none.
inline const Setting* setting(std::string_view name) {
  for (const Setting& s : settings)
    if (name == s.name) return &s;
  return nullptr;
}
inline const Setting* setting_by_option(std::string_view option) {
  for (const Setting& s : settings)
    if (option == s.option) return &s;
  return nullptr;
}

}  // namespace expected
