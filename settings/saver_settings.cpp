// The settings record: its defaults, loading with the limits, saving, and the cell pitch.
#include "settings/saver_settings.h"

#include <cstdint>
#include <cstdio>
#include <limits>

#include "settings/glyph_scale.h"

namespace {

// Stored text replaces a field only when there is some; a missing value keeps what the field holds.
void read_field(const char* name, std::int32_t& field) {
  const std::string text = reg_read_string(settings_key, name);
  if (!text.empty()) field = parse_int(text);
}

// Colours and the time limit keep the 32-bit pattern of the signed number ("-1" is 0xFFFFFFFF).
void read_field(const char* name, std::uint32_t& field) {
  const std::string text = reg_read_string(settings_key, name);
  if (!text.empty()) field = static_cast<std::uint32_t>(parse_int(text));
}

void limit(std::int32_t& field, std::int32_t low, std::int32_t high) {
  if (field < low) field = low;
  if (field > high) field = high;
}

void write_field(const char* name, std::int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%i", value);
  reg_write_string(settings_key, name, text);
}

void write_field(const char* name, std::uint32_t value) { write_field(name, static_cast<std::int32_t>(value)); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

SaverSettings default_settings() {
  SaverSettings s{};
  s.lines_cnt = 50;
  s.lines_len_hi = lines_len_max / 4;
  s.lines_len_low = s.lines_len_hi / 10;
  s.lines_speed = 20;
  s.lines_speed_low = 1;
  s.lines_bold = 20;
  s.lines_fbold = 1;
  s.lines_changing = 10;
  s.lines_fchanging = 0;
  s.lines_grid = 1;
  s.lines_font = 1;
  s.lines_color = 0x0064FF00u;
  s.lines_background = 0;
  s.lines_timeout = 0;
  s.lines_multimon = 1;
  s.lines_scale = lines_scale_auto;
  return s;
}

void load_settings() {
  SaverSettings& s = saver_settings;
  read_field("lines_cnt", s.lines_cnt);
  read_field("lines_speed", s.lines_speed);
  read_field("lines_speed_low", s.lines_speed_low);
  read_field("lines_grid", s.lines_grid);
  if (s.lines_grid > 2 || s.lines_grid < 0) s.lines_grid = 1;
  read_field("lines_font", s.lines_font);
  read_field("lines_bold", s.lines_bold);
  read_field("lines_changing", s.lines_changing);
  read_field("lines_fbold", s.lines_fbold);
  read_field("lines_fchanging", s.lines_fchanging);
  read_field("lines_multimon", s.lines_multimon);
  read_field("lines_timeout", s.lines_timeout);
  read_field("lines_color", s.lines_color);
  read_field("lines_background", s.lines_background);
  read_field("lines_len_hi", s.lines_len_hi);
  read_field("lines_len_low", s.lines_len_low);
  // Added after the first fifteen: older stores lack it and keep the automatic size.
  read_field("lines_scale", s.lines_scale);
  if (s.lines_scale < lines_scale_auto || s.lines_scale > lines_scale_max) s.lines_scale = lines_scale_auto;

  // A stored minimum above its maximum gives way to the maximum, which is limited first.
  limit(s.lines_cnt, lines_cnt_min, lines_cnt_max);
  limit(s.lines_len_hi, lines_len_min, lines_len_max);
  limit(s.lines_len_low, lines_len_min, s.lines_len_hi);
  limit(s.lines_bold, lines_bold_min, lines_bold_max);
  limit(s.lines_changing, lines_changing_min, lines_changing_max);
  limit(s.lines_speed, lines_speed_min, lines_speed_max);
  limit(s.lines_speed_low, lines_speed_min, s.lines_speed);

  update_cell_pitch();
}

void save_settings() {
  const SaverSettings& s = saver_settings;
  write_field("lines_cnt", s.lines_cnt);
  write_field("lines_len_hi", s.lines_len_hi);
  write_field("lines_len_low", s.lines_len_low);
  write_field("lines_speed", s.lines_speed);
  write_field("lines_speed_low", s.lines_speed_low);
  write_field("lines_bold", s.lines_bold);
  write_field("lines_changing", s.lines_changing);
  write_field("lines_grid", s.lines_grid);
  write_field("lines_fbold", s.lines_fbold);
  write_field("lines_fchanging", s.lines_fchanging);
  write_field("lines_multimon", s.lines_multimon);
  write_field("lines_font", s.lines_font);
  write_field("lines_color", s.lines_color);
  write_field("lines_background", s.lines_background);
  write_field("lines_timeout", s.lines_timeout);
  write_field("lines_scale", s.lines_scale);
}

void update_cell_pitch() {
  const int pitch = saver_settings.lines_font != 0 ? 14 : 17;
  cell_scale = glyph_scale();
  cell_width = pitch * cell_scale;
  cell_height = pitch * cell_scale;
}

std::int32_t parse_int(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate the magnitude in 64 bits and stop growing once past the 32-bit range.
  constexpr std::int64_t ceiling = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (magnitude <= ceiling) magnitude = magnitude * 10 + (text[i] - '0');
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}
