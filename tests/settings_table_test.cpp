// The one table of stored settings: every field has exactly one row under its own name,
// and `NAME=VALUE` overrides are read strictly.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "settings/settings_table.h"
#include "tests/support/expected_facts.h"

namespace {

// The record's fields by name, written out by hand.
struct NamedField {
  const char* name;
  // Widening to 64 bits keeps the field's own signedness: a signed field of -1 reads as -1, while
  // the unsigned lines_color holding 0xFFFFFFFF reads as 4294967295.
  std::function<std::int64_t(const SaverSettings&)> get;
};

// This list does not come from settings_table(), so a field whose row was dropped from the table
// still has a name here and fails the lookup. A new field of the record needs an entry here before
// the first test covers it.
const NamedField kFields[] = {
    {"lines_cnt", [](const SaverSettings& s) { return s.lines_cnt; }},
    {"lines_len_low", [](const SaverSettings& s) { return s.lines_len_low; }},
    {"lines_len_hi", [](const SaverSettings& s) { return s.lines_len_hi; }},
    {"lines_speed", [](const SaverSettings& s) { return s.lines_speed; }},
    {"lines_speed_low", [](const SaverSettings& s) { return s.lines_speed_low; }},
    {"lines_bold", [](const SaverSettings& s) { return s.lines_bold; }},
    {"lines_fbold", [](const SaverSettings& s) { return s.lines_fbold; }},
    {"lines_changing", [](const SaverSettings& s) { return s.lines_changing; }},
    {"lines_fchanging", [](const SaverSettings& s) { return s.lines_fchanging; }},
    {"lines_grid", [](const SaverSettings& s) { return s.lines_grid; }},
    {"lines_font", [](const SaverSettings& s) { return s.lines_font; }},
    {"lines_color", [](const SaverSettings& s) { return s.lines_color; }},
    {"lines_background", [](const SaverSettings& s) { return s.lines_background; }},
    {"lines_timeout", [](const SaverSettings& s) { return s.lines_timeout; }},
    {"lines_multimon", [](const SaverSettings& s) { return s.lines_multimon; }},
    {"lines_scale", [](const SaverSettings& s) { return s.lines_scale; }},
};

TEST(SettingsTableTest, EachFieldHasOneRowUnderItsNameWithItsDefault) {
  std::set<std::string> names;
  // insert() reports false in second when the name is already in the set, so two rows sharing a
  // name fail here and the name is printed.
  for (const SettingRow& row : settings_table()) EXPECT_TRUE(names.insert(row.name).second) << row.name;
  for (const NamedField& f : kFields) {
    SCOPED_TRACE(f.name);
    const SettingRow* row = find_setting(f.name);
    // A hard stop, because the row is dereferenced in the checks below.
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, f.name);
    const expected::Setting* documented = expected::setting(f.name);
    ASSERT_NE(documented, nullptr);
    EXPECT_EQ(f.get(default_settings()), documented->default_value);
    // Writing through the row changes this field and no other.
    SaverSettings s = default_settings();
    // The number must arrive unchanged in all the fields, so a setter that limited its value to
    // some smaller range would fail here. Reading it back both from the field and through the row
    // catches a row whose reader and writer use different fields.
    set_setting_value(s, *row, 123457);
    EXPECT_EQ(f.get(s), 123457);
    EXPECT_EQ(setting_value(s, *row), 123457);
    for (const NamedField& other : kFields) {
      // This compares addresses, not text. Both names come from the same array, so the pointers
      // are equal for the field under test and differ for the other names.
      if (other.name == f.name) continue;
      EXPECT_EQ(other.get(s), other.get(default_settings())) << other.name;
    }
  }
}

TEST(SettingsTableTest, NamesAreFoundWithoutRegardToCase) {
  ASSERT_NE(find_setting("LINES_CNT"), nullptr);
  // The row keeps the table's own spelling, whatever case was asked for.
  EXPECT_STREQ(find_setting("Lines_Color")->name, "lines_color");
  // A prefix shared by many rows is no match, and neither is a name with a trailing blank: the
  // whole text has to agree.
  EXPECT_EQ(find_setting("lines_"), nullptr);
  EXPECT_EQ(find_setting("lines_cnt "), nullptr);
  EXPECT_EQ(find_setting(""), nullptr);
}

TEST(SettingsTableTest, PatternFieldsKeepTheBitsOfTheSignedNumber) {
  SaverSettings s = default_settings();
  // -1 sets all 32 bits of the unsigned field. Reading goes the other way: 0xFFFFFFFF seen as a
  // signed 32-bit number is -1 again, so a pattern with its top bit set reads as negative.
  set_setting_value(s, *find_setting("lines_color"), -1);
  EXPECT_EQ(s.lines_color, 0xFFFFFFFFu);
  EXPECT_EQ(setting_value(s, *find_setting("lines_color")), -1);
}

TEST(SettingsTableTest, RangesAreTheDocumentedOnesAndAMinimumReachesItsMaximumsCeiling) {
  // The README's table of settings: a minimum ranges from its own floor to its maximum's top.
  const struct {
    // A pointer to a signed 32-bit member, which selects the find_setting overload that searches
    // by field. The unsigned colour fields cannot be written in this list.
    std::int32_t SaverSettings::*field;
    const char* name;
  } cases[] = {
      {&SaverSettings::lines_cnt, "lines_cnt"},
      {&SaverSettings::lines_len_hi, "lines_len_hi"},
      {&SaverSettings::lines_len_low, "lines_len_low"},
      {&SaverSettings::lines_speed, "lines_speed"},
      {&SaverSettings::lines_speed_low, "lines_speed_low"},
      {&SaverSettings::lines_bold, "lines_bold"},
      {&SaverSettings::lines_changing, "lines_changing"},
      {&SaverSettings::lines_grid, "lines_grid"},
      {&SaverSettings::lines_scale, "lines_scale"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingRow* row = find_setting(c.field);
    ASSERT_NE(row, nullptr);
    // Comparing addresses proves that both lookups return the very same row and not two rows with
    // equal contents.
    EXPECT_EQ(row, find_setting(c.name)) << "the field's row is the name's";
    const expected::Setting* documented = expected::setting(c.name);
    ASSERT_NE(documented, nullptr);
    const SettingRange range = setting_range(*row);
    EXPECT_EQ(range.low, documented->low);
    EXPECT_EQ(range.high, documented->high);
  }
  // The colours and the time limit have no signed field: no field finds their rows.
  EXPECT_EQ(find_setting(static_cast<std::int32_t SaverSettings::*>(nullptr)), nullptr);
}

struct OverrideCase {
  const char* text;
  const char* name;  // null: refused
  // The number as it was typed, still text: "+7" keeps its sign.
  const char* value;
};

// The accepted numbers end exactly at the signed 32-bit limits: 2147483647 passes and 2147483648
// is refused, likewise -2147483648 and -2147483649. Blanks, hexadecimal, trailing letters, a lone
// sign and a second sign are refused too.
const OverrideCase kOverrides[] = {
    {"lines_cnt=200", "lines_cnt", "200"},
    {"LINES_CNT=9", "lines_cnt", "9"},
    {"lines_color=-1", "lines_color", "-1"},
    {"lines_bold=+7", "lines_bold", "+7"},
    {"lines_cnt=2147483647", "lines_cnt", "2147483647"},
    {"lines_cnt=-2147483648", "lines_cnt", "-2147483648"},
    {"lines_cnt=1000", "lines_cnt", "1000"},  // limited by the load, not here
    {"lines_cnt=2147483648", nullptr, nullptr},
    {"lines_cnt=-2147483649", nullptr, nullptr},
    {"lines_cnt=", nullptr, nullptr},
    {"lines_cnt", nullptr, nullptr},
    {"lines_cnt=12abc", nullptr, nullptr},
    {"lines_cnt= 12", nullptr, nullptr},
    {"lines_cnt=0x10", nullptr, nullptr},
    {"lines_cnt=-", nullptr, nullptr},
    {"lines_cnt=--0", nullptr, nullptr},
    {"lines_cnt=+-1", nullptr, nullptr},
    {"lines_x=1", nullptr, nullptr},
    {"=1", nullptr, nullptr},
    {"", nullptr, nullptr},
};

TEST(SettingsTableTest, OverridesNameARowAndCarryADecimalNumber) {
  for (const OverrideCase& c : kOverrides) {
    SCOPED_TRACE(c.text);
    // A fresh string for each case, so the check for a non-empty message cannot be met by one left
    // from an earlier refusal.
    std::string error;
    const auto o = parse_setting_override(c.text, error);
    if (!c.name) {
      EXPECT_FALSE(o);
      EXPECT_FALSE(error.empty());
      continue;
    }
    ASSERT_TRUE(o) << error;
    // The name comes back in the table's spelling: LINES_CNT=9 yields lines_cnt.
    EXPECT_EQ(o->name, c.name);
    EXPECT_EQ(o->value, c.value);
  }
}

// The std::string constructor repeats a single char; this repeats a piece of several bytes, such
// as é or the two characters of an escaped newline. A count of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Quoted arguments keep a message one short line: 60 characters at most, counted by hand here.
TEST(SettingsTableTest, QuotedArgumentsShowAtMostSixtyCharacters) {
  const std::string a60(60, 'a'), e = "\xC3\xA9" /* é, two bytes */;
  const struct {
    std::string text, shown;
    // Whether an ellipsis must follow the shown part.
    bool cut;
  } cases[] = {
      {"", "", false},
      {a60, a60, false},
      {a60 + "b", a60, true},
      {std::string(100000, '7'), std::string(60, '7'), true},
      // A character of several bytes counts once and is never cut through.
      {std::string(59, 'a') + e + "b", std::string(59, 'a') + e, true},
      {std::string(30, 'x') + repeat(e, 30), std::string(30, 'x') + repeat(e, 30), false},
      {std::string(60, '\n') + "z", repeat("\\n", 60), true},
      // Stray continuation bytes are characters of their own.
      {std::string(61, '\x80'), std::string(60, '\x80'), true},
  };
  // The limit counts characters of the argument, not of the output: sixty newlines all fit
  // although their escapes take 120 characters, and the z after them is what gets cut.
  for (const auto& c : cases) {
    // One argument is 100000 characters long, so the trace takes its first 80 bytes.
    SCOPED_TRACE(c.text.substr(0, 80));
    std::string expected(1, '\'');
    // The ellipsis stands inside the closing quote. For sixty a's and a b the result is 1 + 60 + 3
    // + 1 = 65 bytes.
    expected.append(c.shown).append(c.cut ? "\xE2\x80\xA6" /* … */ : "").push_back('\'');
    EXPECT_EQ(quote_argument(c.text), expected);
  }
  std::string error;
  EXPECT_FALSE(parse_setting_override("lines_cnt=" + std::string(100000, '9') + "x", error));
  // size() counts bytes. Quoted and cut, this argument takes 65 of them, which leaves ample room
  // for the words around it, while an uncut one would need over 100000.
  EXPECT_LT(error.size(), 200u) << error.substr(0, 200);
}

}  // namespace
