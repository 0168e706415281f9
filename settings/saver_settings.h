// The live settings record, its limits, the derived cell pitch, and its registry form.
#pragma once

#include <cstdint>
#include <string>

#include "framework/afx.h"

struct SaverSettings {
  std::int32_t lines_cnt;
  std::int32_t lines_len_low;
  std::int32_t lines_len_hi;
  std::int32_t lines_speed;
  std::int32_t lines_speed_low;
  std::int32_t lines_bold;
  std::int32_t lines_fbold;
  std::int32_t lines_changing;
  std::int32_t lines_fchanging;
  std::int32_t lines_grid;
  std::int32_t lines_font;
  std::uint32_t lines_color;       // COLORREF
  std::uint32_t lines_background;  // COLORREF
  std::uint32_t lines_timeout;     // seconds, 0: none
  std::int32_t lines_multimon;
  std::int32_t lines_scale;  // glyph size factor 1..4, 0: the desktop's own scale
  bool operator==(const SaverSettings&) const = default;
};

inline constexpr std::int32_t lines_cnt_min = 1;
inline constexpr std::int32_t lines_cnt_max = 400;
inline constexpr std::int32_t lines_len_min = 1;
inline constexpr std::int32_t lines_len_max = 200;
inline constexpr std::int32_t lines_speed_min = 1;
inline constexpr std::int32_t lines_speed_max = 200;
inline constexpr std::int32_t lines_bold_min = 0;
inline constexpr std::int32_t lines_bold_max = 100;
inline constexpr std::int32_t lines_changing_min = 0;
inline constexpr std::int32_t lines_changing_max = 100;
inline constexpr std::int32_t lines_scale_auto = 0;
inline constexpr std::int32_t lines_scale_max = 4;

// The record as the program starts: the two lengths come from the limits.
SaverSettings default_settings();

// The key below HKEY_CURRENT_USER that holds the sixteen values. The build reads this line
// (cmake/program_facts.cmake) for the installer and the manual: keep it one raw string.
inline constexpr const char* settings_key = R"(software\veltranescr_qz48)";

// The one live record (defined with the other long-lived objects, in their order).
extern SaverSettings saver_settings;
// Glyph cell size on screen: 14 with the small sheet, 17 with the large, times cell_scale;
// 0 before the first load.
extern int cell_width;
extern int cell_height;
// The factor the glyph cells are enlarged by (1..4), set with the cell size.
extern int cell_scale;
// Back to the state at process start: the default settings, no cell size yet. Tests start
// each case from here.
void reset_settings_state();

void load_settings();
// False when a value could not be stored; `failure` then names the store and the reason.
bool save_settings(std::string* failure = nullptr);
void update_cell_pitch();

// The text of a value, or "" when it is missing, unreadable or longer than 1022 bytes.
std::string reg_read_string(const std::string& key, const std::string& name);
BOOL reg_write_string(const std::string& key, const std::string& name, const std::string& text);

// Reads a number as atoi does; beyond the 32-bit range it saturates.
std::int32_t parse_int(const std::string& text);
