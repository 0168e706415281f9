// The settings record: its defaults, loading with the limits, saving, and the cell pitch,
// all driven by the settings table.
#include "settings/saver_settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "settings/glyph_scale.h"
#include "settings/settings_table.h"

// The settings record, whose length defaults come from the limits, and the cell pitch.
SaverSettings saver_settings = default_settings();
int cell_width = 0;
int cell_height = 0;
int cell_scale = 1;

void reset_settings_state() {
  saver_settings = default_settings();
  cell_width = 0;
  cell_height = 0;
  cell_scale = 1;
}

namespace {

// The table's rows sorted by one of their order numbers.
template <class Key>
std::vector<const SettingRow*> rows_by(Key key) {
  std::vector<const SettingRow*> rows;
  for (const SettingRow& row : settings_table()) rows.push_back(&row);
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const SettingRow* a, const SettingRow* b) { return key(*a) < key(*b); });
  return rows;
}

void apply_reset(SaverSettings& s, const SettingRow& row) {
  const SettingLimit& l = row.limit;
  if (l.kind != SettingLimit::Kind::reset) return;
  const std::int32_t v = setting_value(s, row);
  if (v > l.high || v < l.low) set_setting_value(s, row, l.reset_to);
}

void apply_clamp(SaverSettings& s, const SettingRow& row) {
  const SettingLimit& l = row.limit;
  std::int32_t v = setting_value(s, row);
  const std::int32_t high = l.ceiling_field ? s.*l.ceiling_field : l.high;
  if (v < l.low) v = l.low;
  if (v > high) v = high;
  set_setting_value(s, row, v);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

SaverSettings default_settings() {
  SaverSettings s{};
  for (const SettingRow& row : settings_table()) set_setting_value(s, row, row.default_value);
  return s;
}

void load_settings() {
  const CRegBatch batch;  // one reading of the store for all sixteen values
  SaverSettings& s = saver_settings;
  for (const SettingRow* row : rows_by([](const SettingRow& r) { return r.read_order; })) {
    // Stored text replaces a field only when there is some; a missing value keeps what the field holds.
    const std::string text = reg_read_string(settings_key, row->name);
    if (!text.empty()) set_setting_value(s, *row, parse_int(text));
    apply_reset(s, *row);
  }
  for (const SettingRow* row : rows_by([](const SettingRow& r) { return r.limit.order; })) {
    if (row->limit.kind == SettingLimit::Kind::clamp) apply_clamp(s, *row);
  }
  update_cell_pitch();
}

bool save_settings(std::string* failure) {
  CRegBatch batch;  // all sixteen values in one atomic write
  // Nothing is validated before writing, and a failed write does not stop the others.
  bool ok = true;
  for (const SettingRow* row : rows_by([](const SettingRow& r) { return r.write_order; })) {
    char text[16];
    std::snprintf(text, sizeof text, "%i", setting_value(saver_settings, *row));
    ok = reg_write_string(settings_key, row->name, text) != FALSE && ok;
  }
  ok = batch.Commit() != FALSE && ok;
  if (!ok && failure) *failure = batch.Failure();
  return ok;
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
