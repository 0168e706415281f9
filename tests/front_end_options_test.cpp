// The Linux command line: a table of good command lines with what they ask for, and of bad
// ones with the argument their message must name.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/front_end_options.h"

namespace {

using Args = std::vector<std::string>;
using Mode = FrontEndOptions::Mode;
using Action = FrontEndOptions::Action;

// One command line and the complete result expected from it. A host of 0 means that no window was
// named, and mode_args holds what is passed on to the saver after the front end's own options are
// taken out.
struct GoodCase {
  Args args;
  const char* host_variable;  // XSCREENSAVER_WINDOW; null: unset
  Action action;
  Mode mode;
  std::uint64_t host;
  Args mode_args;
};

// The rows fix which source wins. A --window-id beats --root and the variable, in either order;
// the variable counts with --root or when no mode is given, but not beside /S or --window. An id
// after /p is rewritten in decimal, so 0x200001 becomes 2097153, while text that is no hex number,
// and a hex number after /s, pass through unchanged.
const GoodCase kGood[] = {
    {{}, nullptr, Action::run, Mode::table, 0, {}},
    {{"/S"}, nullptr, Action::run, Mode::table, 0, {"/S"}},
    {{"/c:1234"}, nullptr, Action::run, Mode::table, 0, {"/c:1234"}},
    {{"/p", "1234"}, nullptr, Action::run, Mode::table, 0, {"/p", "1234"}},
    {{"-a"}, nullptr, Action::run, Mode::table, 0, {"-a"}},
    {{"/p", "0x200001"}, nullptr, Action::run, Mode::table, 0, {"/p", "2097153"}},
    {{"/P:0x1A"}, nullptr, Action::run, Mode::table, 0, {"/P", "26"}},
    {{"-p", "0XfF"}, nullptr, Action::run, Mode::table, 0, {"-p", "255"}},
    {{"/p", "abc"}, nullptr, Action::run, Mode::table, 0, {"/p", "abc"}},  // the saver, as before
    {{"/p", "0xZZ"}, nullptr, Action::run, Mode::table, 0, {"/p", "0xZZ"}},
    {{"/s", "0x10"}, nullptr, Action::run, Mode::table, 0, {"/s", "0x10"}},
    {{"--help"}, nullptr, Action::help, Mode::table, 0, {}},
    {{"-h"}, nullptr, Action::help, Mode::table, 0, {}},
    {{"--version"}, nullptr, Action::version, Mode::table, 0, {}},
    {{"--version", "--help"}, nullptr, Action::help, Mode::table, 0, {}},
    {{"--root"}, nullptr, Action::run, Mode::hack, 0, {}},  // the root window
    {{"--root"}, "", Action::run, Mode::hack, 0, {}},
    {{"--root"}, "0x1a00005", Action::run, Mode::hack, 0x1a00005, {}},
    {{"-root"}, "12345", Action::run, Mode::hack, 12345, {}},
    {{"--root", "-root"}, "12345", Action::run, Mode::hack, 12345, {}},
    {{}, "4242", Action::run, Mode::hack, 4242, {}},  // a host that names its window only
    {{"--set", "lines_cnt=5"}, "4242", Action::run, Mode::hack, 4242, {}},
    {{"/S"}, "4242", Action::run, Mode::table, 0, {"/S"}},
    {{"--window-id", "0x400007"}, nullptr, Action::run, Mode::hack, 0x400007, {}},
    {{"--window-id", "0x400007"}, "99", Action::run, Mode::hack, 0x400007, {}},
    // How XScreenSaver's settings start the preview: the id wins over the root and the variable.
    {{"--root", "--window-id", "0x200E22"}, "0x1a00005", Action::run, Mode::hack, 0x200E22, {}},
    {{"-window-id", "77", "-root"}, nullptr, Action::run, Mode::hack, 77, {}},
    {{"--window-id=123"}, nullptr, Action::run, Mode::hack, 123, {}},
    {{"-window-id", "77"}, nullptr, Action::run, Mode::hack, 77, {}},
    {{"--window-id", "4294967295"}, nullptr, Action::run, Mode::hack, 4294967295u, {}},
    {{"--window"}, nullptr, Action::run, Mode::window, 0, {}},
    {{"-window"}, "4242", Action::run, Mode::window, 0, {}},
    {{"--set", "lines_cnt=5", "--set=LINES_COLOR=-1", "/S"}, nullptr, Action::run, Mode::table, 0, {"/S"}},
};

TEST(FrontEndOptionsTest, GoodCommandLines) {
  for (const GoodCase& c : kGood) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    // The variable may be null, which must not be added to a string, so the trace spells out the
    // unset case.
    SCOPED_TRACE(line + "| XSCREENSAVER_WINDOW=" + (c.host_variable ? c.host_variable : "(unset)"));
    const auto result = parse_front_end(c.args, c.host_variable);
    // The parser returns either options or an error. The error's message is read only when this
    // check fails, which is when the result holds an error.
    ASSERT_TRUE(std::holds_alternative<FrontEndOptions>(result)) << std::get<FrontEndError>(result).message;
    const auto& o = std::get<FrontEndOptions>(result);
    EXPECT_EQ(o.action, c.action);
    EXPECT_EQ(o.mode, c.mode);
    EXPECT_EQ(o.host_window, c.host);
    EXPECT_EQ(o.mode_args, c.mode_args);
  }
}

// A repeated name is not merged here: both values of lines_cnt stay, in the order given, so
// whoever applies the list can let the last one win. Names typed in capitals come out in the
// table's lower case.
TEST(FrontEndOptionsTest, SettingsOverridesKeepTheirOrderAndTheTableSpelling) {
  const auto result =
      parse_front_end({"--set", "LINES_CNT=5", "--window", "--set=lines_color=-1", "--set", "lines_cnt=7"}, nullptr);
  ASSERT_TRUE(std::holds_alternative<FrontEndOptions>(result));
  const auto& s = std::get<FrontEndOptions>(result).settings;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].name, "lines_cnt");
  EXPECT_EQ(s[0].value, "5");
  EXPECT_EQ(s[1].name, "lines_color");
  EXPECT_EQ(s[1].value, "-1");
  EXPECT_EQ(s[2].value, "7");
}

TEST(FrontEndOptionsTest, TheDisplaySystemForcedOrLeftToTheSession) {
  using Session = FrontEndOptions::Session;
  // The option may stand before or after the saver's own arguments, and repeating the same one is
  // no conflict. Without either option the session stays open as any.
  const std::pair<Args, Session> cases[] = {
      {{"/S"}, Session::any},
      {{"--x11", "/S"}, Session::x11},
      {{"/S", "--wayland"}, Session::wayland},
      {{"--wayland", "--window"}, Session::wayland},
      {{"--wayland", "--wayland"}, Session::wayland},
  };
  for (const auto& [args, session] : cases) {
    const auto result = parse_front_end(args, nullptr);
    ASSERT_TRUE(std::holds_alternative<FrontEndOptions>(result)) << args.front();
    EXPECT_EQ(std::get<FrontEndOptions>(result).session, session) << args.front();
  }
}

// Each stored setting's own option, typed in from the documentation: the option and the
// value name it sets.
struct OptionCase {
  Args args;
  std::vector<std::pair<std::string, std::string>> settings;  // name, value, in order
  Mode mode;
};

// Covers both spellings, "--speed 200" and "--speed=200", and values that begin with a sign: the
// -1 after --colour is its value, not another option. Values are kept as typed, so "+4194304"
// keeps its plus. An option for a setting does not choose a mode, so the mode stays table unless
// another argument changes it.
const OptionCase kOptions[] = {
    {{"--columns", "400"}, {{"lines_cnt", "400"}}, Mode::table},
    {{"--length", "200", "--length-min", "3"}, {{"lines_len_hi", "200"}, {"lines_len_low", "3"}}, Mode::table},
    {{"--speed=200", "--speed-min", "7"}, {{"lines_speed", "200"}, {"lines_speed_low", "7"}}, Mode::table},
    {{"--bold", "100", "--first-bold", "0"}, {{"lines_bold", "100"}, {"lines_fbold", "0"}}, Mode::table},
    {{"--changing", "0", "--first-changing", "1"}, {{"lines_changing", "0"}, {"lines_fchanging", "1"}}, Mode::table},
    {{"--grid", "2", "--small-font", "0", "--scale", "3"},
     {{"lines_grid", "2"}, {"lines_font", "0"}, {"lines_scale", "3"}},
     Mode::table},
    {{"--colour", "-1", "--background", "+4194304"},
     {{"lines_color", "-1"}, {"lines_background", "+4194304"}},
     Mode::table},
    {{"--timeout", "60", "--multi-monitor", "0", "/S"},
     {{"lines_timeout", "60"}, {"lines_multimon", "0"}},
     Mode::table},
    // Out of range is left for the load to limit, as a stored value is.
    {{"--columns", "9999"}, {{"lines_cnt", "9999"}}, Mode::table},
    // As XScreenSaver writes a saved command line and starts its preview.
    {{"--root", "--columns", "400", "--speed", "200", "--bold", "100", "--window-id", "0x2054E3"},
     {{"lines_cnt", "400"}, {"lines_speed", "200"}, {"lines_bold", "100"}},
     Mode::hack},
    // The option and --set mix, in their order; the last one of a name wins in the load.
    {{"--set", "lines_cnt=5", "--columns", "6", "--window"}, {{"lines_cnt", "5"}, {"lines_cnt", "6"}}, Mode::window},
};

TEST(FrontEndOptionsTest, EachSettingHasAnOptionOfItsOwn) {
  for (const OptionCase& c : kOptions) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const auto result = parse_front_end(c.args, nullptr);
    ASSERT_TRUE(std::holds_alternative<FrontEndOptions>(result)) << std::get<FrontEndError>(result).message;
    const auto& o = std::get<FrontEndOptions>(result);
    EXPECT_EQ(o.mode, c.mode);
    std::vector<std::pair<std::string, std::string>> got;
    // Copied into plain pairs so that one comparison checks names, values, order and count
    // together.
    for (const SettingOverride& s : o.settings) got.emplace_back(s.name, s.value);
    EXPECT_EQ(got, c.settings);
  }
}

// One option per stored setting, none shared, and each one listed in --help.
TEST(FrontEndOptionsTest, HelpListsTheOptionOfEverySetting) {
  const std::string help = front_end_usage();
  std::set<std::string> options;
  // Goes through the settings table itself, so a setting added there without an option or a help
  // line fails here at once.
  for (const SettingRow& row : settings_table()) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.option, nullptr);
    // insert reports false in second when the name is already in the set, which is how a shared
    // option is found.
    EXPECT_TRUE(options.insert(row.option).second) << "shared by two settings";
    // The line start before the option and the " N " after it make the match exact: a search for
    // --length alone would also be satisfied by the line for --length-min.
    EXPECT_NE(help.find("\n  --" + std::string(row.option) + " N "), std::string::npos);
  }
  std::istringstream lines(help);
  // Help lines must fit a terminal 80 columns wide; getline removes the line end, so it is not
  // counted.
  for (std::string l; std::getline(lines, l);) EXPECT_LE(l.size(), 80u) << l;
}

// A command line that must be refused, with a piece of text that its message must contain.
struct BadCase {
  Args args;
  const char* host_variable;
  const char* named;  // the message must contain this
};

// The rows pin down several rules. An id must be a whole number from 1 to 32 bits, so 0, 12abc and
// 0x1FFFFFFFF are refused. Of two modes that conflict, the later argument is named. A bad option
// is reported even beside --help, and a bad variable even without --root. In the rows with control
// characters the expected text has a real backslash: a line feed must appear as \n and an escape
// character as \x1B.
const BadCase kBad[] = {
    {{"--bogus"}, nullptr, "--bogus"},
    {{"--"}, nullptr, "--"},
    {{"/S", "--rot"}, nullptr, "--rot"},
    {{"--window-id"}, nullptr, "--window-id"},
    {{"-window-id"}, nullptr, "-window-id"},
    {{"--window-id", "abc"}, nullptr, "abc"},
    {{"--window-id", "0"}, nullptr, "'0'"},
    {{"--window-id", "0x"}, nullptr, "0x"},
    {{"--window-id", "-5"}, nullptr, "-5"},
    {{"--window-id", "12abc"}, nullptr, "12abc"},
    {{"--window-id", "0x1FFFFFFFF"}, nullptr, "0x1FFFFFFFF"},
    {{"--window-id="}, nullptr, "--window-id"},
    {{"--set"}, nullptr, "--set"},
    {{"--set", "lines_x=1"}, nullptr, "lines_x=1"},
    {{"--set", "lines_cnt"}, nullptr, "lines_cnt"},
    {{"--set", "lines_cnt=abc"}, nullptr, "abc"},
    {{"--root", "--window"}, nullptr, "--window"},
    {{"--window", "--window-id", "5"}, nullptr, "--window-id"},
    {{"--window-id", "5", "--window-id", "6"}, nullptr, "--window-id 6"},
    {{"--root", "--window-id", "5", "--window-id", "6"}, nullptr, "--window-id 6"},
    {{"--window-id", "5", "--root", "--window"}, nullptr, "--window"},
    {{"--root", "/S"}, nullptr, "/S"},
    {{"--window", "/c"}, nullptr, "/c"},
    {{"--help=1"}, nullptr, "--help"},
    {{"--x11", "--wayland"}, nullptr, "--x11 and --wayland"},
    {{"--wayland=1"}, nullptr, "--wayland"},
    {{"--root=1"}, nullptr, "--root"},
    {{"--root"}, "abc", "XSCREENSAVER_WINDOW"},
    {{}, "0x", "XSCREENSAVER_WINDOW"},
    {{"--help", "--bogus"}, nullptr, "--bogus"},
    // Control characters are written out: the message stays one printable line.
    {{"--bo\ngus"}, nullptr, "'--bo\\ngus'"},
    {{"--roo\n=1"}, nullptr, "unknown option '--roo\\n=1'"},
    {{"--window-id", "12\n3"}, nullptr, "'12\\n3'"},
    {{"--set", "lines_cnt=1\t\x1b[2J"}, nullptr, "'1\\t\\x1B[2J'"},
    {{"--root"}, "1\r", "'1\\x0D'"},
    {{"--columns"}, nullptr, "--columns"},
    {{"--columns", "many"}, nullptr, "'many'"},
    {{"--columns="}, nullptr, "--columns"},
    {{"--colour", "0x00FF00"}, nullptr, "'0x00FF00'"},
    {{"--speed", "99999999999"}, nullptr, "99999999999"},
    {{"--Columns", "5"}, nullptr, "--Columns"},
    {{"--lines_cnt", "5"}, nullptr, "--lines_cnt"},
    {{"--window", "--grid", "1", "/c"}, nullptr, "/c"},
};

TEST(FrontEndOptionsTest, BadCommandLinesNameWhatIsWrong) {
  for (const BadCase& c : kBad) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line + "| XSCREENSAVER_WINDOW=" + (c.host_variable ? c.host_variable : "(unset)"));
    const auto result = parse_front_end(c.args, c.host_variable);
    // Must stop the test when it fails, since the next line would throw if the result held
    // options.
    ASSERT_TRUE(std::holds_alternative<FrontEndError>(result));
    const std::string& message = std::get<FrontEndError>(result).message;
    // Looks for a part of the message only, so its wording can change as long as the faulty
    // argument is still named.
    EXPECT_NE(message.find(c.named), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
  }
}

// A huge argument is named by its first 60 characters, wherever it stands.
TEST(FrontEndOptionsTest, AHugeArgumentIsQuotedShort) {
  // The digit 4 is valid in decimal and in hex, so huge_host is wrong only by its size, and the
  // variants with an added x are wrong by that letter. huge_host is a named string because the
  // table keeps a pointer into it, which has to stay valid during the loop.
  const std::string huge(100000, '4'), huge_host = "0x" + huge;
  const struct {
    Args args;
    const char* host_variable;
  } cases[] = {
      {{"--" + huge}, nullptr},
      {{"--window-id", "x" + huge}, nullptr},
      {{"--set", "lines_cnt=" + huge + "x"}, nullptr},
      {{"--set", "lines_" + huge}, nullptr},
      {{"--columns", huge + "x"}, nullptr},
      {{"--window", huge}, nullptr},
      {{"--root"}, huge_host.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const auto result = parse_front_end(c.args, c.host_variable);
    ASSERT_TRUE(std::holds_alternative<FrontEndError>(result));
    const std::string& message = std::get<FrontEndError>(result).message;
    // The limit of 200 leaves room for the 60 quoted characters and the words around them. The
    // failure output is cut to 300, or a broken message would print 100000 digits.
    EXPECT_LT(message.size(), 200u) << message.substr(0, 300);
  }
}

// The whole text must be the number: no sign, no space, no trailing letters. The result has to fit
// 32 bits and must not be 0, which stands for no window.
TEST(FrontEndOptionsTest, WindowIdsInDecimalAndHex) {
  EXPECT_EQ(parse_window_id("2097153"), 2097153u);
  EXPECT_EQ(parse_window_id("0x200001"), 0x200001u);
  EXPECT_EQ(parse_window_id("0X200001"), 0x200001u);
  EXPECT_EQ(parse_window_id("0xffffffff"), 0xFFFFFFFFu);
  // Leading zeros are accepted up to ten hex digits in all; the next check has eleven and is
  // refused, although its value would be the same.
  EXPECT_EQ(parse_window_id("0x0000200001"), 0x200001u);
  EXPECT_FALSE(parse_window_id("0x00000200001"));  // more digits than any id has
  // This is 2 to the power of 32, one more than the largest id, and the next check is the same
  // number in hex. It has only nine digits, so there the value is refused and not the length.
  EXPECT_FALSE(parse_window_id("4294967296"));
  EXPECT_FALSE(parse_window_id("0x100000000"));
  EXPECT_FALSE(parse_window_id(""));
  EXPECT_FALSE(parse_window_id("0"));
  EXPECT_FALSE(parse_window_id("0x0"));
  EXPECT_FALSE(parse_window_id(" 12"));
  EXPECT_FALSE(parse_window_id("+12"));
  EXPECT_FALSE(parse_window_id("1e3"));
  EXPECT_FALSE(parse_window_id("0x12g"));
}

}  // namespace
