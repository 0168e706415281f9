// The settings record against the store: loading with its limits, saving as "%i" text,
// the atoi-style reading of numbers, and the two registry value calls.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "settings/saver_settings.h"
#include "tests/support/program_fixture.h"

// Checks how the settings record travels between memory and the store. Loading reads texts, turns
// them into numbers with parse_int, limits them and derives the cell size; saving writes the
// fields as signed decimal text without limiting them. The tests share the global saver_settings
// and a memory store that the fixture provides, so table-driven tests reset the program state
// before a case. A recording store can be put in front of the memory store to see the order of
// calls or refuse some writes. Printing a record through this operator makes failed comparisons
// readable.
std::ostream& operator<<(std::ostream& os, const SaverSettings& s) {
  return os << "{cnt " << s.lines_cnt << ", len " << s.lines_len_low << ".." << s.lines_len_hi << ", speed "
            << s.lines_speed_low << ".." << s.lines_speed << ", bold " << s.lines_bold << ", fbold " << s.lines_fbold
            << ", changing " << s.lines_changing << ", fchanging " << s.lines_fchanging << ", grid " << s.lines_grid
            << ", font " << s.lines_font << ", color " << s.lines_color << ", background " << s.lines_background
            << ", timeout " << s.lines_timeout << ", multimon " << s.lines_multimon << "}";
}

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// The two orders hold the same sixteen names and are compared whole with the calls made, so a new
// setting has to be added to both at the place where the code handles it.
const char* const kSaveOrder[] = {"lines_cnt",       "lines_len_hi",     "lines_len_low",  "lines_speed",
                                  "lines_speed_low", "lines_bold",       "lines_changing", "lines_grid",
                                  "lines_fbold",     "lines_fchanging",  "lines_multimon", "lines_font",
                                  "lines_color",     "lines_background", "lines_timeout",  "lines_scale"};
// In this order an upper bound stands before the lower bound that is cut to it: lines_speed before
// lines_speed_low, lines_len_hi before lines_len_low.
const char* const kLoadOrder[] = {"lines_cnt",        "lines_speed",    "lines_speed_low", "lines_grid",
                                  "lines_font",       "lines_bold",     "lines_changing",  "lines_fbold",
                                  "lines_fchanging",  "lines_multimon", "lines_timeout",   "lines_color",
                                  "lines_background", "lines_len_hi",   "lines_len_low",   "lines_scale"};

// Passes everything to the backend's memory store and notes the names read and written;
// writes of the names in `failing` are refused.
class RecordingStore : public platform::Store {
 public:
  // Keeps a reference, so the base store must outlive this object.
  explicit RecordingStore(platform::Store& base) : base_(base) {}
  bool key_exists(const std::string& path) override { return base_.key_exists(path); }
  bool create_key(const std::string& path) override { return base_.create_key(path); }
  std::optional<std::string> read_value(const std::string& path, const std::string& name) override {
    // The name is noted whether or not the value exists, so a load from an empty key still shows
    // its full order.
    reads.push_back(name);
    return base_.read_value(path, name);
  }
  bool write_value(const std::string& path, const std::string& name, const std::string& data) override {
    // Noted before the refusal below, so a refused write counts as an attempt.
    writes.push_back(name);
    // Only the presence of the name matters; the bool stored with it is not looked at.
    if (failing.count(name)) return false;
    return base_.write_value(path, name, data);
  }
  std::vector<std::string> reads, writes;
  std::map<std::string, bool> failing;

 private:
  platform::Store& base_;
};

// put and stored go straight to the memory store. They bypass both the registry calls under test
// and any RecordingStore, so preparing and checking a case leaves no trace in the recorded names.
class SettingsTest : public ProgramTest {
 protected:
  platform::MemoryStore& store() { return backend().memory_store(); }
  void put(const std::string& name, const std::string& text) { store().write_value(settings_key, name, text); }
  std::optional<std::string> stored(const std::string& name) { return store().read_value(settings_key, name); }
};

// ---- reading numbers ----

TEST(ParseIntTest, ReadsLikeAtoiAndSaturatesBeyondTheRange) {
  // Reading skips white space, takes one optional sign and stops at the first non-digit, so "+-3"
  // and "- 3" give 0. Numbers beyond 32 bits stick to the nearest limit, even with text behind
  // them. The "\xA0" literal is split from its "5" because a hex escape would otherwise take the
  // digit in.
  const struct {
    std::string text;
    std::int32_t value;
  } cases[] = {
      {"42", 42},
      {"+7", 7},
      {" -3", -3},
      {"\t\n5", 5},
      {"\v\f\r 8", 8},
      {"", 0},
      {"-", 0},
      {"+", 0},
      {"   ", 0},
      {"12abc", 12},
      {"1 2", 1},
      {"abc", 0},
      {"+-3", 0},
      {"- 3", 0},
      {"0x1A", 0},
      {"007", 7},
      {"-0", 0},
      {"\xA0"
       "5",
       0},  // only the C locale's white space is skipped
      {"0000000000000000000000042", 42},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", INT32_MAX},
      {"-2147483649", INT32_MIN},
      {"4294967295", INT32_MAX},
      {"99999999999999999999999999999", INT32_MAX},
      {"-99999999999999999999999999999", INT32_MIN},
      {"99999999999999999999999999999x7", INT32_MAX},
      {"18446744073709551621", INT32_MAX},  // 2^64 + 5: wrapping in 64 bits would give 5
  };
  for (const auto& c : cases) EXPECT_EQ(parse_int(c.text), c.value) << "text \"" << c.text << "\"";
  // A zero byte ends the number as it would end the C string.
  EXPECT_EQ(parse_int(std::string("12\0"
                                  "34",
                                  5)),
            12);
}

// ---- defaults and cell pitch ----

TEST_F(SettingsTest, DefaultsFollowTheLimits) {
  const SaverSettings d = default_settings();
  // Ties the defaults to the limit instead of a plain number: with lines_len_max at 200, the upper
  // length is 50 and the lower one 5. Changing the limit moves both, and the literal values below
  // must then follow.
  EXPECT_EQ(d.lines_len_hi, lines_len_max / 4);
  EXPECT_EQ(d.lines_len_low, lines_len_max / 4 / 10);
  // lines_scale is not set below, so it is compared with what SaverSettings{} gives it.
  SaverSettings expected{};
  expected.lines_cnt = 50;
  expected.lines_len_low = 5;
  expected.lines_len_hi = 50;
  expected.lines_speed = 20;
  expected.lines_speed_low = 1;
  expected.lines_bold = 20;
  expected.lines_fbold = 1;
  expected.lines_changing = 10;
  expected.lines_fchanging = 0;
  expected.lines_grid = 1;
  expected.lines_font = 1;
  expected.lines_color = 0x0064FF00u;
  expected.lines_background = 0;
  expected.lines_timeout = 0;
  expected.lines_multimon = 1;
  EXPECT_EQ(d, expected);
}

TEST_F(SettingsTest, CellPitchTellsOnlyZeroFromNonZero) {
  const struct {
    std::int32_t font;
    int pitch;
  } cases[] = {{0, 17}, {1, 14}, {-1, 14}, {2, 14}, {INT32_MIN, 14}};
  for (const auto& c : cases) {
    // Cleared first, so a size left from the previous case cannot pass for a fresh result.
    cell_width = cell_height = 0;
    saver_settings.lines_font = c.font;
    update_cell_pitch();
    EXPECT_EQ(cell_width, c.pitch) << "font " << c.font;
    EXPECT_EQ(cell_height, c.pitch) << "font " << c.font;
  }
}

// ---- loading ----

TEST_F(SettingsTest, LoadAppliesTheLimitsInTheirOrder) {
  // A case lists only differences: expect is applied to the defaults to build the wanted record,
  // and before is applied to the live record ahead of the load.
  struct Case {
    const char* label;
    Values stored;
    std::function<void(SaverSettings&)> expect;       // applied to the defaults
    // Empty by default, which the loop tests before calling it.
    std::function<void(SaverSettings&)> before = {};  // the record as it is before the load
  };
  // Most numbers out of range go to the nearest limit, but lines_grid outside 0 to 2 falls back to
  // 1 and lines_scale outside 0 to 4 to 0. Text without digits reads as 0 and is then limited like
  // any number: "abc" gives a count of 1, while "x" gives a grid of 0, which is valid. A count of
  // 99999999999 first sticks at INT32_MAX in parse_int and then becomes 400.
  const Case cases[] = {
      {"key with no values", {}, [](SaverSettings&) {}},
      {"cnt 0", {{"lines_cnt", "0"}}, [](SaverSettings& s) { s.lines_cnt = 1; }},
      {"cnt 1", {{"lines_cnt", "1"}}, [](SaverSettings& s) { s.lines_cnt = 1; }},
      {"cnt 400", {{"lines_cnt", "400"}}, [](SaverSettings& s) { s.lines_cnt = 400; }},
      {"cnt 1000", {{"lines_cnt", "1000"}}, [](SaverSettings& s) { s.lines_cnt = 400; }},
      {"cnt -7", {{"lines_cnt", "-7"}}, [](SaverSettings& s) { s.lines_cnt = 1; }},
      {"cnt abc", {{"lines_cnt", "abc"}}, [](SaverSettings& s) { s.lines_cnt = 1; }},
      {"cnt two spaces 42xyz", {{"lines_cnt", "  42xyz"}}, [](SaverSettings& s) { s.lines_cnt = 42; }},
      {"cnt far too big", {{"lines_cnt", "99999999999"}}, [](SaverSettings& s) { s.lines_cnt = 400; }},
      {"cnt far too small", {{"lines_cnt", "-99999999999"}}, [](SaverSettings& s) { s.lines_cnt = 1; }},
      {"grid 3", {{"lines_grid", "3"}}, [](SaverSettings& s) { s.lines_grid = 1; }},
      {"grid -1", {{"lines_grid", "-1"}}, [](SaverSettings& s) { s.lines_grid = 1; }},
      {"grid 0", {{"lines_grid", "0"}}, [](SaverSettings& s) { s.lines_grid = 0; }},
      {"grid 2", {{"lines_grid", "2"}}, [](SaverSettings& s) { s.lines_grid = 2; }},
      {"grid text reads as 0", {{"lines_grid", "x"}}, [](SaverSettings& s) { s.lines_grid = 0; }},
      {"bold -5", {{"lines_bold", "-5"}}, [](SaverSettings& s) { s.lines_bold = 0; }},
      {"bold 150", {{"lines_bold", "150"}}, [](SaverSettings& s) { s.lines_bold = 100; }},
      {"bold 100", {{"lines_bold", "100"}}, [](SaverSettings& s) { s.lines_bold = 100; }},
      {"changing -1", {{"lines_changing", "-1"}}, [](SaverSettings& s) { s.lines_changing = 0; }},
      {"changing 101", {{"lines_changing", "101"}}, [](SaverSettings& s) { s.lines_changing = 100; }},
      {"len_hi 500, len_low 300",
       {{"lines_len_hi", "500"}, {"lines_len_low", "300"}},
       [](SaverSettings& s) { s.lines_len_hi = s.lines_len_low = 200; }},
      {"len_low 80 above len_hi 60",
       {{"lines_len_low", "80"}, {"lines_len_hi", "60"}},
       [](SaverSettings& s) { s.lines_len_hi = s.lines_len_low = 60; }},
      {"len_hi 0 pulls len_low down",
       {{"lines_len_hi", "0"}},
       [](SaverSettings& s) {
         // The 0 is raised to 1 first; the default lower length of 5 is then cut to that new upper
         // length.
         s.lines_len_hi = 1;
         s.lines_len_low = 1;
       }},
      {"len_low 0", {{"lines_len_low", "0"}}, [](SaverSettings& s) { s.lines_len_low = 1; }},
      {"len_hi 3 below the default len_low",
       {{"lines_len_hi", "3"}},
       [](SaverSettings& s) {
         // Here the upper length is valid, but the default lower length of 5 still has to come
         // down to 3.
         s.lines_len_hi = 3;
         s.lines_len_low = 3;
       }},
      {"speed 10, speed_low 15",
       {{"lines_speed", "10"}, {"lines_speed_low", "15"}},
       [](SaverSettings& s) { s.lines_speed = s.lines_speed_low = 10; }},
      {"speed 300, speed_low 250",
       {{"lines_speed", "300"}, {"lines_speed_low", "250"}},
       [](SaverSettings& s) { s.lines_speed = s.lines_speed_low = 200; }},
      {"speed 0", {{"lines_speed", "0"}}, [](SaverSettings& s) { s.lines_speed = 1; }},
      {"speed_low -4", {{"lines_speed_low", "-4"}}, [](SaverSettings& s) { s.lines_speed_low = 1; }},
      {"colour white", {{"lines_color", "16777215"}}, [](SaverSettings& s) { s.lines_color = 0x00FFFFFFu; }},
      {"colour -1 unchecked", {{"lines_color", "-1"}}, [](SaverSettings& s) { s.lines_color = 0xFFFFFFFFu; }},
      {"background negative",
       {{"lines_background", "-16777216"}},
       [](SaverSettings& s) { s.lines_background = 0xFF000000u; }},
      {"timeout 3600", {{"lines_timeout", "3600"}}, [](SaverSettings& s) { s.lines_timeout = 3600; }},
      {"timeout negative", {{"lines_timeout", "-2147483648"}}, [](SaverSettings& s) { s.lines_timeout = 0x80000000u; }},
      {"flags are not limited",
       {{"lines_fbold", "7"}, {"lines_fchanging", "-2"}, {"lines_multimon", "0"}, {"lines_font", "5"}},
       [](SaverSettings& s) {
         // These fields are taken as read, without a range. A lines_font of 5 still gives the
         // small 14 pixel cells, because the cell size asks only whether it is zero.
         s.lines_fbold = 7;
         s.lines_fchanging = -2;
         s.lines_multimon = 0;
         s.lines_font = 5;
       }},
      {"large glyphs", {{"lines_font", "0"}}, [](SaverSettings& s) { s.lines_font = 0; }},
      {"scale 1", {{"lines_scale", "1"}}, [](SaverSettings& s) { s.lines_scale = 1; }},
      {"scale 4", {{"lines_scale", "4"}}, [](SaverSettings& s) { s.lines_scale = 4; }},
      {"scale 5 is automatic", {{"lines_scale", "5"}}, [](SaverSettings& s) { s.lines_scale = 0; }},
      {"scale -1 is automatic", {{"lines_scale", "-1"}}, [](SaverSettings& s) { s.lines_scale = 0; }},
      {"scale text is automatic", {{"lines_scale", "big"}}, [](SaverSettings& s) { s.lines_scale = 0; }},
      {"scale far too big", {{"lines_scale", "99999999999"}}, [](SaverSettings& s) { s.lines_scale = 0; }},
      // A store from before the setting: the other values load, the size stays automatic.
      {"older store without the scale",
       {{"lines_cnt", "77"}, {"lines_font", "0"}},
       [](SaverSettings& s) {
         s.lines_cnt = 77;
         s.lines_font = 0;
         s.lines_scale = 0;
       }},
      {"empty scale keeps the current one",
       {{"lines_scale", ""}},
       [](SaverSettings& s) { s.lines_scale = 3; },
       [](SaverSettings& s) { s.lines_scale = 3; }},
      {"all sixteen",
       {{"lines_cnt", "123"},
        {"lines_len_low", "7"},
        {"lines_len_hi", "77"},
        {"lines_speed", "99"},
        {"lines_speed_low", "9"},
        {"lines_bold", "33"},
        {"lines_fbold", "0"},
        {"lines_changing", "44"},
        {"lines_fchanging", "1"},
        {"lines_grid", "2"},
        {"lines_font", "0"},
        {"lines_color", "255"},
        {"lines_background", "65280"},
        {"lines_timeout", "60"},
        {"lines_multimon", "0"},
        {"lines_scale", "3"}},
       [](SaverSettings& s) { s = SaverSettings{123, 7, 77, 99, 9, 33, 0, 44, 1, 2, 0, 255u, 65280u, 60u, 0, 3}; }},
      // An empty text keeps what the record holds, which need not be the default.
      {"empty texts keep the current record",
       {{"lines_cnt", ""}, {"lines_grid", ""}, {"lines_color", ""}, {"lines_len_low", ""}},
       [](SaverSettings& s) {
         // The values differ from the defaults but lie within the limits, so the case can tell
         // "kept" from both "reset to default" and "limited".
         s.lines_cnt = 321;
         s.lines_grid = 2;
         s.lines_color = 0x123456u;
         s.lines_len_low = 9;
       },
       [](SaverSettings& s) {
         s.lines_cnt = 321;
         s.lines_grid = 2;
         s.lines_color = 0x123456u;
         s.lines_len_low = 9;
       }},
      // Kept values are limited like read ones.
      {"kept values out of range are limited",
       {},
       [](SaverSettings& s) {
         // Traced from the values set below: 5000 is cut to 400, grid 7 falls back to 1, bold -1
         // rises to 0, and a lower speed of 90 comes down to the default speed of 20.
         s.lines_cnt = 400;
         s.lines_grid = 1;
         s.lines_bold = 0;
         s.lines_speed_low = 20;
       },
       [](SaverSettings& s) {
         s.lines_cnt = 5000;
         s.lines_grid = 7;
         s.lines_bold = -1;
         s.lines_speed_low = 90;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The order matters: the reset must come before the live record is changed, or it would undo
    // that change, and the key must exist even for cases with no values, so that the load runs its
    // limits over the kept ones.
    reset_program_state();
    store().create_key(settings_key);
    for (const auto& [name, text] : c.stored) put(name, text);
    if (c.before) c.before(saver_settings);
    // Built from the defaults and not from the live record, which before may have changed.
    SaverSettings expected = default_settings();
    c.expect(expected);

    load_settings();

    EXPECT_EQ(saver_settings, expected);
    // The headless desktop is at 96 dots per inch: automatic is factor 1.
    const int pitch = (expected.lines_font != 0 ? 14 : 17) * (expected.lines_scale == 0 ? 1 : expected.lines_scale);
    // Loading must also refresh the cell size. For example, "scale 4" with the default font gives
    // 14 * 4 = 56, and "all sixteen" with large glyphs at scale 3 gives 17 * 3 = 51.
    EXPECT_EQ(cell_width, pitch);
    EXPECT_EQ(cell_height, pitch);
  }
}

// A missing key is a normal first start: the record keeps its defaults, the cell size is still
// set, and reading must not leave a key behind.
TEST_F(SettingsTest, NoKeyLeavesTheDefaultsAndCreatesNothing) {
  load_settings();
  EXPECT_EQ(saver_settings, default_settings());
  EXPECT_EQ(cell_width, 14);
  EXPECT_EQ(cell_height, 14);
  EXPECT_FALSE(store().key_exists(settings_key));
}

TEST_F(SettingsTest, LoadReadsInItsOrderAndSaveWritesInItsOrder) {
  RecordingStore recording(store());
  backend().use_store(&recording);
  // Made directly in the memory store, so that the load finds a key and goes on to ask for its
  // values.
  store().create_key(settings_key);
  load_settings();
  save_settings();
  // Compared after the save as well, so this also shows that save_settings reads no values.
  // Comparing whole lists catches a name handled twice or left out.
  EXPECT_EQ(recording.reads, std::vector<std::string>(std::begin(kLoadOrder), std::end(kLoadOrder)));
  EXPECT_EQ(recording.writes, std::vector<std::string>(std::begin(kSaveOrder), std::end(kSaveOrder)));
}

// ---- saving ----

TEST_F(SettingsTest, SaveStoresEveryFieldAsPercentIText) {
  struct Case {
    const char* label;
    std::function<void(SaverSettings&)> change;
    std::map<std::string, std::string> texts;  // the texts that differ from the defaults' ones
  };
  // The full set of texts for an unchanged record. The colour 0x0064FF00 is written in decimal:
  // 100 * 65536 + 65280 = 6618880.
  const std::map<std::string, std::string> defaults = {
      {"lines_cnt", "50"},        {"lines_len_hi", "50"},    {"lines_len_low", "5"},   {"lines_speed", "20"},
      {"lines_speed_low", "1"},   {"lines_bold", "20"},      {"lines_changing", "10"}, {"lines_grid", "1"},
      {"lines_fbold", "1"},       {"lines_fchanging", "0"},  {"lines_multimon", "1"},  {"lines_font", "1"},
      {"lines_color", "6618880"}, {"lines_background", "0"}, {"lines_timeout", "0"},   {"lines_scale", "0"}};
  const Case cases[] = {
      {"defaults", [](SaverSettings&) {}, {}},
      {"unsigned fields as signed 32-bit",
       [](SaverSettings& s) {
         // The bits are kept and read as a signed number: 0xFFFFFFFF becomes -1, 0x80000000
         // becomes -2147483648 and 0xFFFFFFFE becomes -2.
         s.lines_color = 0xFFFFFFFFu;
         s.lines_background = 0x80000000u;
         s.lines_timeout = 0xFFFFFFFEu;
       },
       {{"lines_color", "-1"}, {"lines_background", "-2147483648"}, {"lines_timeout", "-2"}}},
      {"white", [](SaverSettings& s) { s.lines_color = 0x00FFFFFFu; }, {{"lines_color", "16777215"}}},
      // Nothing is validated before writing.
      {"out of range stored as it is",
       [](SaverSettings& s) {
         // The limits belong to loading alone. A bad value in memory reaches the store as it
         // stands and is corrected when it is next read.
         s.lines_cnt = 0;
         s.lines_grid = -5;
         s.lines_fbold = INT32_MIN;
         s.lines_speed = INT32_MAX;
       },
       {{"lines_cnt", "0"}, {"lines_grid", "-5"}, {"lines_fbold", "-2147483648"}, {"lines_speed", "2147483647"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    reset_program_state();
    c.change(saver_settings);
    // The test makes no key beforehand; saving has to create it.
    save_settings();
    // All sixteen texts are compared in each case, so a change to one field that spoils another is
    // noticed.
    std::map<std::string, std::string> expected = defaults;
    for (const auto& [name, text] : c.texts) expected[name] = text;
    for (const auto& [name, text] : expected) EXPECT_EQ(stored(name), text) << name;
  }
}

TEST_F(SettingsTest, SaveThenLoadGivesBackEveryRecordWithinTheLimits) {
  // The records sit on the lower and upper limits, between them, and at the ends of the unlimited
  // fields. All respect the limits, since a load would otherwise change them and the round trip
  // could not match. The large unsigned values depend on the signed text: 0xFFFFFFFF is saved as
  // "-1" and comes back whole, whereas "4294967295" would be read as INT32_MAX.
  const SaverSettings records[] = {
      default_settings(),
      {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0u, 0u, 0u, 0, 1},
      {400, 200, 200, 200, 200, 100, -1, 100, INT32_MIN, 2, INT32_MAX, 0xFFFFFFFFu, 0x80000000u, 0xFFFFFFFFu, -1, 4},
      {17, 3, 150, 120, 60, 55, 1, 7, 1, 0, 0, 0x00ABCDEFu, 0xFF00FF00u, 86400u, 0, 2},
      {399, 42, 42, 2, 1, 1, 0, 99, 0, 1, 1, 0x7FFFFFFFu, 0x00000001u, 0x80000001u, 1, 3},
  };
  for (const SaverSettings& record : records) {
    SCOPED_TRACE(::testing::PrintToString(record));
    reset_program_state();
    saver_settings = record;
    save_settings();
    // A record far from the saved one, so every field has to come from the store.
    saver_settings = SaverSettings{300, 100, 120, 150, 140, 90, 5, 80, 5, 0, 3, 1u, 2u, 3u, 4, 0};
    load_settings();
    EXPECT_EQ(saver_settings, record);
    // No window yet: a stored factor applies as it is, the automatic one is the desktop's 1.
    const int factor = record.lines_scale == 0 ? 1 : record.lines_scale;
    // For the record with large glyphs and scale 2 this is 17 * 2 = 34.
    EXPECT_EQ(cell_width, (record.lines_font != 0 ? 14 : 17) * factor);
  }
}

TEST_F(SettingsTest, AFailedWriteKeepsItsOldValueAndTheOthersAreStillWritten) {
  // Differs from the default of 50 that the save will try to write, so the old value can be told
  // from the new one. It is stored before the refusing store is put in place.
  put("lines_len_hi", "77");
  RecordingStore recording(store());
  recording.failing["lines_len_hi"] = true;
  backend().use_store(&recording);
  saver_settings.lines_cnt = 222;
  saver_settings.lines_timeout = 9;
  save_settings();
  // The refused attempt is counted too. lines_len_hi is second in the save order, so fourteen
  // writes must still follow it.
  EXPECT_EQ(recording.writes.size(), 16u);
  EXPECT_EQ(stored("lines_len_hi"), "77");
  // One field from before the refused write and one from well after it, both changed from their
  // defaults, show that the failure neither undoes nor stops the rest.
  EXPECT_EQ(stored("lines_cnt"), "222");
  EXPECT_EQ(stored("lines_timeout"), "9");
}

// ---- the registry calls ----

TEST_F(SettingsTest, ReadStringTakesUpTo1022BytesOfDataWithItsTerminator) {
  // A stored string comes back with its terminating zero, so n characters are n + 1 bytes of data.
  const struct {
    // Counts the terminating zero, so the longest readable text has 1021 characters. One byte more
    // gives an empty result and not a shortened text.
    std::size_t data_bytes;
    bool readable;
  } cases[] = {{1, true}, {2, true}, {1021, true}, {1022, true}, {1023, false}, {1024, false}, {5000, false}};
  for (const auto& c : cases) {
    std::string text(c.data_bytes - 1, 'x');
    // A repeating alphabet instead of a single letter, so that a shifted or partly overwritten
    // text would not compare equal.
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    put("long", text);
    EXPECT_EQ(reg_read_string(settings_key, "long"), c.readable ? text : "") << c.data_bytes << " bytes";
  }
}

TEST_F(SettingsTest, ReadStringEndsAtAZeroByteAndReadsMissingAsEmpty) {
  // The literal is split because "\034" would be read as one octal escape, and the length is given
  // because the string would otherwise end at the zero byte.
  put("zero inside", std::string("12\0"
                                 "34",
                                 5));
  // Here the letter after the zero cannot belong to an octal escape, so one literal is enough; the
  // length of 4 is still needed.
  put("zero first", std::string("\0abc", 4));
  put("plain", "lines");
  EXPECT_EQ(reg_read_string(settings_key, "zero inside"), "12");
  EXPECT_EQ(reg_read_string(settings_key, "zero first"), "");
  // Value names are matched without regard to case, as in the Windows registry.
  EXPECT_EQ(reg_read_string(settings_key, "PLAIN"), "lines");
  EXPECT_EQ(reg_read_string(settings_key, "absent"), "");
  // A missing key reads like a missing value, and the next check makes sure that asking for it did
  // not create it.
  EXPECT_EQ(reg_read_string("software\\no_such_key", "plain"), "");
  EXPECT_FALSE(store().key_exists("software\\no_such_key"));
}

TEST_F(SettingsTest, WriteStringCreatesTheKeyAndStoresTheText) {
  // The path has several levels and none was made before, so the write itself must create them.
  EXPECT_EQ(reg_write_string("software\\a\\b", "name", "some text"), TRUE);
  EXPECT_EQ(store().read_value("software\\a\\b", "name"), "some text");
  EXPECT_EQ(reg_read_string("software\\a\\b", "name"), "some text");
  // An empty text is a value of its own and does not delete the entry: the store then returns an
  // empty string, not an absent one. Through reg_read_string the two look alike.
  EXPECT_EQ(reg_write_string("software\\a\\b", "name", ""), TRUE);
  EXPECT_EQ(store().read_value("software\\a\\b", "name"), "");
}

// Covers both places where a write can fail, creating the key and setting the value. In either
// case the caller gets FALSE and the store is left as it was.
TEST_F(SettingsTest, WriteStringIsFalseWhenTheStoreRefuses) {
  store().set_read_only(true);
  // The key cannot be made.
  EXPECT_EQ(reg_write_string(settings_key, "lines_cnt", "5"), FALSE);
  EXPECT_FALSE(store().key_exists(settings_key));
  // The key is there but the value cannot be set: the old one stays.
  store().set_read_only(false);
  // The store has to be writable for this moment, because put goes through the same memory store
  // that refuses writes while read-only.
  put("lines_cnt", "8");
  store().set_read_only(true);
  EXPECT_EQ(reg_write_string(settings_key, "lines_cnt", "5"), FALSE);
  EXPECT_EQ(stored("lines_cnt"), "8");
}

}  // namespace
