// The one table of stored settings: each value's name, its field in the record, its
// default and its limits. Loading, saving, the `--set NAME=VALUE` options of the programs
// and the settings dialog's data exchange all go through it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings/saver_settings.h"

// What load_settings does to a field after reading.
struct SettingLimit {
  enum class Kind {
    none,   // never limited
    clamp,  // after all reads, in `order`: below low becomes low, then above the ceiling becomes it
    reset,  // right after its read: outside low..high becomes `reset_to`
  };
  Kind kind = Kind::none;
  std::int32_t low = 0;
  std::int32_t high = 0;
  // When set, the ceiling is this field as already limited, instead of `high`.
  std::int32_t SaverSettings::*ceiling_field = nullptr;
  std::int32_t reset_to = 0;
  int order = 0;  // clamps are applied in this order, lowest first
};

// What a value means, beyond its limits: how it is documented and shown.
enum class SettingKind {
  number,   // a count or a choice, limited as `limit` says
  flag,     // off at 0, on at any other number
  colour,   // a COLORREF, 0x00BBGGRR
  seconds,  // a duration, 0 for none
};

struct SettingRow {
  const char* name;  // the stored value's name, as the field
  // Exactly one of the two is set: a signed field, or a 32-bit pattern kept as text of its
  // signed number (colours, the time limit: "-1" is 0xFFFFFFFF).
  std::int32_t SaverSettings::*number;
  std::uint32_t SaverSettings::*pattern;
  std::int32_t default_value;  // as the signed number that is stored
  SettingLimit limit;
  int read_order;   // load_settings reads the values in this order
  int write_order;  // save_settings writes them in this order
  // The Linux front end's option for the value, without its dashes (`--columns N`): one
  // name each, as XScreenSaver's hacks take them, so its dialog can read values back.
  const char* option;
  const char* summary;  // what the value is, in a few words, for the option's help line
  SettingKind kind;
};

std::span<const SettingRow> settings_table();

// The row of a value name, compared without regard to ASCII case; null when there is none.
const SettingRow* find_setting(std::string_view name);
// The row of a field; null when there is none.
const SettingRow* find_setting(std::int32_t SaverSettings::*field);

// The values a limited field holds after a load, low to high. A field limited by another
// (a minimum below its maximum) ranges as far as that one may.
struct SettingRange {
  std::int32_t low;
  std::int32_t high;
};
SettingRange setting_range(const SettingRow& row);

// The row whose option is `option` (without its dashes, exact case); null when there is none.
const SettingRow* find_setting_option(std::string_view option);

// A field as the signed number that is stored, and back.
std::int32_t setting_value(const SaverSettings& s, const SettingRow& row);
void set_setting_value(SaverSettings& s, const SettingRow& row, std::int32_t value);

// One `NAME=VALUE` override of a stored value for a single run.
struct SettingOverride {
  std::string name;   // the table's spelling
  std::string value;  // decimal text, as it would be stored; the load validates it
};

// An argument as messages quote it: in single quotes, with control characters written as
// \n, \t or \xHH, so a message stays one printable line, and at most 60 characters of it
// (UTF-8 ones, an escape counting as the one it stands for), "…" after a cut.
std::string quote_argument(std::string_view text);

// A command-line word as an option: `--name=value` gives both; any other word, a one-dash
// option among them, is a name alone.
struct WrittenOption {
  std::string name, value;
  bool value_given = false;
};
WrittenOption split_option(std::string_view word);

// Parses `NAME=VALUE`: NAME one of the table's names (any case), VALUE a decimal integer
// with an optional sign. On failure returns nothing and says why in `error`.
std::optional<SettingOverride> parse_setting_override(std::string_view text, std::string& error);
// Parses the VALUE of one row, given as `what` (an option's spelling) in the message.
std::optional<SettingOverride> parse_setting_value(const SettingRow& row, std::string_view value, std::string_view what,
                                                   std::string& error);
