// The stored settings as the documentation must give them, typed in from the settings'
// definition (names, ranges, defaults, options), independently of settings/saver_settings.*.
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
  const char* option;  // the program's option for it, without its dashes
};

inline const std::vector<SettingReference>& settings_reference() {
  static const std::vector<SettingReference> table = {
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
  return table;
}

inline const SettingReference* find_setting_by_option(const std::string& option) {
  for (const auto& s : settings_reference())
    if (option == s.option) return &s;
  return nullptr;
}

inline const SettingReference* find_setting(const std::string& name) {
  for (const auto& s : settings_reference())
    if (name == s.name) return &s;
  return nullptr;
}

}  // namespace install_test
