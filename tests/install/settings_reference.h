// The stored settings as the documentation must give them, typed in from the settings'
// definition (names, ranges, defaults), independently of settings/saver_settings.*.
#pragma once

#include <string>
#include <vector>

namespace install_test {

struct SettingReference {
  const char* name;
  // The documented range: "1 to 400", "1 to lines_len_hi", "0 or 1" for a flag.
  const char* range;
  long low;
  long high;  // for a range bound by another setting, the bound's own highest value
  long default_value;
};

inline const std::vector<SettingReference>& settings_reference() {
  static const std::vector<SettingReference> table = {
      {"lines_cnt", "1 to 400", 1, 400, 50},
      {"lines_len_hi", "1 to 200", 1, 200, 50},
      {"lines_len_low", "1 to lines_len_hi", 1, 200, 5},
      {"lines_speed", "1 to 200", 1, 200, 20},
      {"lines_speed_low", "1 to lines_speed", 1, 200, 1},
      {"lines_bold", "0 to 100", 0, 100, 20},
      {"lines_fbold", "0 or 1", 0, 1, 1},
      {"lines_changing", "0 to 100", 0, 100, 10},
      {"lines_fchanging", "0 or 1", 0, 1, 0},
      {"lines_grid", "0 to 2", 0, 2, 1},
      {"lines_font", "0 or 1", 0, 1, 1},
      {"lines_color", "0 to 16777215", 0, 16777215, 6618880},  // red 0, green 255, blue 100
      {"lines_background", "0 to 16777215", 0, 16777215, 0},
      {"lines_timeout", "0 to 2147483647", 0, 2147483647, 0},
      {"lines_multimon", "0 or 1", 0, 1, 1},
      {"lines_scale", "0 to 4", 0, 4, 0},
  };
  return table;
}

inline const SettingReference* find_setting(const std::string& name) {
  for (const auto& s : settings_reference())
    if (name == s.name) return &s;
  return nullptr;
}

}  // namespace install_test
