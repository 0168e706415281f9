// The rows of the settings table, in the order of the record's fields.
#include "settings/settings_table.h"

#include <array>
#include <cstddef>

#include "framework/ascii.h"

namespace {

using S = SaverSettings;
using Kind = SettingLimit::Kind;

// Clamp orders run from 0 to 6 across the rows. load_settings sorts by them once every value has
// been read, so a new clamp needs a number that suits its dependencies.
constexpr SettingLimit clamp(int order, std::int32_t low, std::int32_t high) {
  return SettingLimit{Kind::clamp, low, high, nullptr, 0, order};
}
// The ceiling is read from the record when the clamp runs, so the order here must be higher than
// that of the ceiling's own clamp. With a stored lines_len_hi of 500 and lines_len_low of 300,
// order 1 first cuts the former to 200, then order 2 cuts the latter to 200. The zero given as
// high is not used while a ceiling field is set.
constexpr SettingLimit clamp_below(int order, std::int32_t low, std::int32_t S::*ceiling) {
  return SettingLimit{Kind::clamp, low, 0, ceiling, 0, order};
}
// Out of range means back to a chosen value, not to the nearest bound: a lines_grid of 5 becomes
// 1, not 2. Order stays 0 because a reset happens in the read loop, and the clamp loop passes over
// it.
constexpr SettingLimit reset(std::int32_t low, std::int32_t high, std::int32_t to) {
  return SettingLimit{Kind::reset, low, high, nullptr, to, 0};
}
constexpr SettingLimit unlimited{};

// A stored minimum above its maximum gives way to the maximum, which is limited first.
constexpr SettingRow kRows[] = {
    {"lines_cnt", &S::lines_cnt, nullptr, 50, clamp(0, lines_cnt_min, lines_cnt_max), 0, 0, "columns",
     "number of columns", SettingKind::number},
    {"lines_len_low", &S::lines_len_low, nullptr, lines_len_max / 4 / 10,
     clamp_below(2, lines_len_min, &S::lines_len_hi), 14, 2, "length-min", "shortest column, in glyph cells",
     SettingKind::number},
    {"lines_len_hi", &S::lines_len_hi, nullptr, lines_len_max / 4, clamp(1, lines_len_min, lines_len_max), 13, 1,
     "length", "longest column, in glyph cells", SettingKind::number},
    {"lines_speed", &S::lines_speed, nullptr, 20, clamp(5, lines_speed_min, lines_speed_max), 1, 3, "speed",
     "fastest speed", SettingKind::number},
    {"lines_speed_low", &S::lines_speed_low, nullptr, 1, clamp_below(6, lines_speed_min, &S::lines_speed), 2, 4,
     "speed-min", "slowest speed", SettingKind::number},
    {"lines_bold", &S::lines_bold, nullptr, 20, clamp(3, lines_bold_min, lines_bold_max), 5, 5, "bold",
     "bold glyphs, per cent", SettingKind::number},
    {"lines_fbold", &S::lines_fbold, nullptr, 1, unlimited, 7, 8, "first-bold", "flag: the head glyph always bold",
     SettingKind::flag},
    {"lines_changing", &S::lines_changing, nullptr, 10, clamp(4, lines_changing_min, lines_changing_max), 6, 6,
     "changing", "changing glyphs, per thousand and frame", SettingKind::number},
    {"lines_fchanging", &S::lines_fchanging, nullptr, 0, unlimited, 8, 9, "first-changing",
     "flag: the head glyph changes on each row", SettingKind::flag},
    {"lines_grid", &S::lines_grid, nullptr, 1, reset(0, 2, 1), 3, 7, "grid", "0 no grid, 1 standard, 2 sharp",
     SettingKind::number},
    {"lines_font", &S::lines_font, nullptr, 1, unlimited, 4, 11, "small-font", "flag: small glyphs (off: large)",
     SettingKind::flag},
    {"lines_color", nullptr, &S::lines_color, 0x0064FF00, unlimited, 11, 12, "colour",
     "glyph colour, a COLORREF in decimal", SettingKind::colour},
    {"lines_background", nullptr, &S::lines_background, 0, unlimited, 12, 13, "background",
     "background colour, a COLORREF", SettingKind::colour},
    {"lines_timeout", nullptr, &S::lines_timeout, 0, unlimited, 10, 14, "timeout",
     "time limit of the saver in seconds, 0 none", SettingKind::seconds},
    {"lines_multimon", &S::lines_multimon, nullptr, 1, unlimited, 9, 10, "multi-monitor",
     "flag: the saver spans all monitors", SettingKind::flag},
    // Added after the first fifteen: older stores lack it and keep the automatic size.
    {"lines_scale", &S::lines_scale, nullptr, lines_scale_auto,
     reset(lines_scale_auto, lines_scale_max, lines_scale_auto), 15, 15, "scale", "glyph size, 0 automatic",
     SettingKind::number},
};

// Decimal text of a signed 32-bit number; what the store's reading would saturate is refused.
bool is_decimal_integer(std::string_view text) {
  // The sign is noted before it is stripped, since the negative side reaches one further. A lone
  // sign leaves nothing and is refused.
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  // Ten digits at most keep the 64-bit sum below from overflowing. Leading zeros count too, so an
  // eleven-digit 00000000001 is refused.
  if (text.empty() || text.size() > 10) return false;
  std::int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
  }
  // 2147483648 passes only with a minus. A 32-bit pattern above 0x7FFFFFFF therefore has to be
  // written as its negative number: -1 is accepted, 4294967295 is not.
  return magnitude <= (negative ? 2147483648LL : 2147483647LL);
}

}  // namespace

// The rows have static storage, so this span and the row pointers returned by the lookups stay
// valid throughout the run.
std::span<const SettingRow> settings_table() { return kRows; }

const SettingRow* find_setting(std::string_view name) {
  for (const SettingRow& row : kRows)
    if (fw::same_ascii_name(row.name, name)) return &row;
  return nullptr;
}

const SettingRow* find_setting_option(std::string_view option) {
  for (const SettingRow& row : kRows)
    if (option == row.option) return &row;
  return nullptr;
}

const SettingRow* find_setting(std::int32_t SaverSettings::*field) {
  // A null field must match nothing: the pattern rows hold a null number, and without the check
  // lines_color would be returned.
  for (const SettingRow& row : kRows)
    if (field && row.number == field) return &row;
  return nullptr;
}

SettingRange setting_range(const SettingRow& row) {
  const SettingLimit& l = row.limit;
  if (!l.ceiling_field) return SettingRange{l.low, l.high};
  const SettingRow* ceiling = find_setting(l.ceiling_field);
  // The recursion takes the ceiling row's own upper bound: lines_speed_low gets 1 to 200 through
  // lines_speed. A row without a limit yields its unset bounds, 0 to 0, which say nothing about
  // its values.
  return SettingRange{l.low, ceiling ? setting_range(*ceiling).high : l.high};
}

std::int32_t setting_value(const SaverSettings& s, const SettingRow& row) {
  return row.number ? s.*row.number : static_cast<std::int32_t>(s.*row.pattern);
}

void set_setting_value(SaverSettings& s, const SettingRow& row, std::int32_t value) {
  // Stores the value as it is; load_settings applies the limits afterwards.
  if (row.number) s.*row.number = value;
  else s.*row.pattern = static_cast<std::uint32_t>(value);
}

namespace {

void append_escaped(std::string& q, char c) {
  static const char digits[] = "0123456789ABCDEF";
  // Unsigned, so that bytes from 0x80 up are not taken for control characters and the shift gives
  // a valid digit index. They pass through unchanged, which keeps UTF-8 characters whole.
  const auto b = static_cast<unsigned char>(c);
  if (c == '\n') q += "\\n";
  else if (c == '\t') q += "\\t";
  else if (b < 0x20 || b == 0x7F) q += {'\\', 'x', digits[b >> 4], digits[b & 0xF]};
  else q.push_back(c);
}

// Bytes that follow a UTF-8 lead byte as part of its character.
int continuation_bytes(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 1;
  if ((lead & 0xF0) == 0xE0) return 2;
  if ((lead & 0xF8) == 0xF0) return 3;
  // ASCII and bytes that cannot lead a character stand alone.
  return 0;
}

}  // namespace

WrittenOption split_option(std::string_view word) {
  const auto eq = word.find('=');
  // Only the first equals sign splits, so --a=b=c has the value b=c. With --a= the value is empty
  // but still counts as given, while -a=b stays whole as a name.
  if (!word.starts_with("--") || eq == std::string_view::npos) return {std::string(word), {}, false};
  return {std::string(word.substr(0, eq)), std::string(word.substr(eq + 1)), true};
}

std::string quote_argument(std::string_view text) {
  // A message stays a line to read, whatever was given (a 100 KB value is no line).
  constexpr int kMostShown = 60;
  std::string q(1, '\'');
  int shown = 0, pending = 0;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // A continuation byte is free only while a lead byte still expects one; a stray one counts as
    // a character of its own.
    if (pending > 0 && (b & 0xC0) == 0x80) {
      --pending;  // the rest of a character already counted
    } else {
      // The limit is tested only where a new character starts, so a cut never splits one. Text of
      // exactly 60 characters ends the loop normally and gets no ellipsis.
      if (shown == kMostShown) break;
      ++shown;
      pending = continuation_bytes(b);
    }
    append_escaped(q, text[i]);
  }
  if (i < text.size()) q += "\u2026";
  q.push_back('\'');
  return q;
}

std::optional<SettingOverride> parse_setting_override(std::string_view text, std::string& error) {
  const auto eq = text.find('=');
  // Without an equals sign the whole text is looked up as the name; the next test refuses it even
  // if a row matches.
  const SettingRow* row = find_setting(text.substr(0, eq));
  if (eq == std::string_view::npos || !row) {
    error = "--set wants NAME=VALUE with NAME one of the settings (lines_cnt, lines_color, ...), not " +
            quote_argument(text);
    return std::nullopt;
  }
  // An equals sign at the very end leaves an empty value, which the number check refuses.
  return parse_setting_value(*row, text.substr(eq + 1), "--set " + std::string(row->name), error);
}

std::optional<SettingOverride> parse_setting_value(const SettingRow& row, std::string_view value, std::string_view what,
                                                   std::string& error) {
  if (!is_decimal_integer(value)) {
    error = std::string(what) + " wants a decimal number, not " + quote_argument(value);
    return std::nullopt;
  }
  // Only the number's form has been checked, not the row's limits: 999 for lines_cnt is accepted
  // here, and the clamp on loading brings it to 400. The text is kept as written, including a plus
  // sign.
  return SettingOverride{row.name, std::string(value)};
}
