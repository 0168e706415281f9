// XScreenSaver's description of the hack, read as its settings tool reads it: the dialog
// writes a command line from its controls, and when it is opened again it reads each
// control's value back from that line by the switch the control's argument pattern begins
// with. Changes made in one session must survive the next one, and the program must be given
// the settings the controls show.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/front_end_options.h"

namespace {

using Words = std::vector<std::string>;

Words words_of(const std::string& text) {
  Words w;
  std::istringstream in(text);
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

struct Choice {
  std::string id;
  std::string arg_set;  // empty: the choice adds nothing
};

struct Control {
  enum Kind { number, boolean, select } kind;
  std::string id;
  std::string arg;        // a number's pattern with %
  std::string arg_set;    // a check box's argument when ticked
  std::string arg_unset;  // ... and when not
  int default_value = 0;
  std::vector<Choice> choices;
};

struct Description {
  std::string command;
  std::vector<Control> controls;
};

// The attributes of one tag's text, `name="value"` pairs.
std::map<std::string, std::string> attributes_of(const std::string& tag) {
  std::map<std::string, std::string> a;
  for (std::size_t eq = tag.find("=\""); eq != std::string::npos; eq = tag.find("=\"", eq + 2)) {
    std::size_t name = eq;
    while (name > 0 && tag[name - 1] != ' ' && tag[name - 1] != '\n' && tag[name - 1] != '\t') --name;
    const std::size_t close = tag.find('"', eq + 2);
    if (close == std::string::npos) break;
    a[tag.substr(name, eq - name)] = tag.substr(eq + 2, close - eq - 2);
    eq = close - 1;
  }
  return a;
}

// The few elements and attributes the tool needs, in document order.
Description read_description(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  Description d;
  for (std::size_t open = xml.find('<'); open != std::string::npos; open = xml.find('<', open + 1)) {
    const std::size_t close = xml.find('>', open);
    if (close == std::string::npos) break;
    const std::string tag = xml.substr(open + 1, close - open - 1);
    const std::string name = tag.substr(0, tag.find_first_of(" \n\t/"));
    auto a = attributes_of(tag);
    if (name == "command") d.command = a["arg"];
    else if (name == "number")
      d.controls.push_back({Control::number, a["id"], a["arg"], "", "", std::stoi(a["default"]), {}});
    else if (name == "boolean")
      d.controls.push_back({Control::boolean, a["id"], "", a["arg-set"], a["arg-unset"], 0, {}});
    else if (name == "select") d.controls.push_back({Control::select, a["id"], "", "", "", 0, {}});
    else if (name == "option" && !d.controls.empty()) d.controls.back().choices.push_back({a["id"], a["arg-set"]});
  }
  return d;
}

// What each control shows: a number, "1"/"0" for a check box, a choice's id.
using Dialog = std::map<std::string, std::string>;

Dialog defaults(const Description& d) {
  Dialog dialog;
  for (const Control& c : d.controls) {
    if (c.kind == Control::number) dialog[c.id] = std::to_string(c.default_value);
    // A box that argues when cleared is ticked by default.
    if (c.kind == Control::boolean) dialog[c.id] = c.arg_unset.empty() ? "0" : "1";
    if (c.kind == Control::select) dialog[c.id] = c.choices.empty() ? "" : c.choices.front().id;
  }
  // The choice without an argument is the default one.
  for (const Control& c : d.controls)
    for (const Choice& choice : c.choices)
      if (choice.arg_set.empty()) dialog[c.id] = choice.id;
  return dialog;
}

// The command line the tool saves: the command, then each control that leaves its default.
std::string write_command_line(const Description& d, const Dialog& dialog) {
  std::string line = "veltrane " + d.command;
  for (const Control& c : d.controls) {
    const std::string& value = dialog.at(c.id);
    std::string arg;
    if (c.kind == Control::number && value != std::to_string(c.default_value))
      arg = c.arg.substr(0, c.arg.find('%')) + value + c.arg.substr(c.arg.find('%') + 1);
    if (c.kind == Control::boolean) arg = value == "1" ? c.arg_set : c.arg_unset;
    if (c.kind == Control::select)
      for (const Choice& choice : c.choices)
        if (choice.id == value) arg = choice.arg_set;
    if (!arg.empty()) line += " " + arg;
  }
  return line;
}

// The switch that begins each of a control's argument patterns.
Words switches_of(const Control& c) {
  Words s;
  for (const std::string& pattern : {c.arg, c.arg_set, c.arg_unset})
    if (!pattern.empty()) s.push_back(words_of(pattern).front());
  for (const Choice& choice : c.choices)
    if (!choice.arg_set.empty()) s.push_back(words_of(choice.arg_set).front());
  return s;
}

// The one control whose patterns begin with `word`; none when two or none do.
const Control* owner_of(const Description& d, const std::string& word) {
  std::vector<const Control*> owners;
  for (const Control& c : d.controls)
    for (const std::string& s : switches_of(c))
      if (s == word && (owners.empty() || owners.back() != &c)) owners.push_back(&c);
  return owners.size() == 1 ? owners.front() : nullptr;
}

// Sets what control `c` shows from its switch and the word after it; false when no pattern
// of the control reads them.
bool read_switch(const Control& c, const std::string& word, const std::string& value, Dialog& dialog) {
  const std::string pair = word + " " + value;
  bool matched = false;
  if (c.kind == Control::number && words_of(c.arg).size() == 2) dialog[c.id] = value, matched = true;
  if (c.kind == Control::boolean && pair == c.arg_set) dialog[c.id] = "1", matched = true;
  if (c.kind == Control::boolean && pair == c.arg_unset) dialog[c.id] = "0", matched = true;
  for (const Choice& choice : c.choices)
    if (pair == choice.arg_set) dialog[c.id] = choice.id, matched = true;
  return matched;
}

// Reading a saved line back: a switch that begins the patterns of two controls, or of none,
// leaves the dialog unable to read the line, and it shows the defaults.
std::optional<Dialog> read_command_line(const Description& d, const std::string& line) {
  Dialog dialog = defaults(d);
  Words w = words_of(line);
  const Words command = words_of(d.command);
  if (w.size() < 1 + command.size() || !std::equal(command.begin(), command.end(), w.begin() + 1)) return std::nullopt;
  // Each switch is read with the word after it.
  for (std::size_t i = 1 + command.size(); i < w.size(); i += 2) {
    const Control* c = owner_of(d, w[i]);
    if (!c) return std::nullopt;
    const std::string value = i + 1 < w.size() ? w[i + 1] : "";
    if (!read_switch(*c, w[i], value, dialog)) return std::nullopt;
  }
  return dialog;
}

// Each control's stored setting and the stored value of what it shows, typed in from the
// settings' documentation.
struct Meaning {
  const char* control;
  const char* setting;
  std::map<std::string, std::string> values;  // what the control shows -> stored; empty: the same
};
const Meaning kMeanings[] = {
    {"count", "lines_cnt", {}},
    {"length-max", "lines_len_hi", {}},
    {"length-min", "lines_len_low", {}},
    {"speed-max", "lines_speed", {}},
    {"speed-min", "lines_speed_low", {}},
    {"bold", "lines_bold", {}},
    {"changing", "lines_changing", {}},
    {"grid", "lines_grid", {{"no-grid", "0"}, {"standard", "1"}, {"sharp", "2"}}},
    {"size", "lines_scale", {{"size-auto", "0"}, {"size-1", "1"}, {"size-2", "2"}, {"size-3", "3"}, {"size-4", "4"}}},
    {"small-font", "lines_font", {}},
    {"first-bold", "lines_fbold", {}},
    {"first-changing", "lines_fchanging", {}},
};

// The settings that the program is given for a command line, by name.
std::map<std::string, std::string> program_settings(const std::string& line) {
  Words args = words_of(line);
  args.erase(args.begin());
  const auto parsed = parse_front_end(args, nullptr);
  EXPECT_TRUE(std::holds_alternative<FrontEndOptions>(parsed)) << line;
  std::map<std::string, std::string> settings;
  if (const auto* o = std::get_if<FrontEndOptions>(&parsed)) {
    EXPECT_EQ(o->mode, FrontEndOptions::Mode::hack) << line;
    for (const SettingOverride& s : o->settings) settings[s.name] = s.value;
  }
  return settings;
}

struct Sessions {
  const char* what;
  std::vector<Dialog> changes;  // one session of changes each, saved at its end
};

const Sessions kSessions[] = {
    {"columns and speed, then bold", {{{"count", "400"}, {"speed-max", "200"}}, {{"bold", "100"}}}},
    {"lists and boxes, then lengths",
     {{{"grid", "sharp"}, {"small-font", "0"}, {"first-changing", "1"}},
      {{"size", "size-3"}, {"length-max", "10"}, {"length-min", "10"}}}},
    {"everything, then back to some defaults",
     {{{"count", "1"},
       {"length-max", "200"},
       {"length-min", "1"},
       {"speed-max", "1"},
       {"speed-min", "200"},
       {"bold", "0"},
       {"changing", "100"},
       {"grid", "no-grid"},
       {"size", "size-4"},
       {"small-font", "0"},
       {"first-bold", "0"},
       {"first-changing", "1"}},
      {{"count", "50"}, {"grid", "standard"}, {"first-bold", "1"}},
      {{"size", "size-auto"}, {"speed-min", "2"}}}},
};

class HackDescriptionRoundTrip : public ::testing::Test {
 protected:
  const Description description = read_description(VELTRANE_BINARY_DIR "/packaging/veltrane.xml");
};

TEST_F(HackDescriptionRoundTrip, ReadsTheControlsTheProgramReads) {
  EXPECT_EQ(description.command, "--root");
  ASSERT_EQ(description.controls.size(), std::size(kMeanings));
  for (std::size_t i = 0; i < std::size(kMeanings); ++i) EXPECT_EQ(description.controls[i].id, kMeanings[i].control);
}

TEST_F(HackDescriptionRoundTrip, EverySessionKeepsTheChangesBeforeIt) {
  for (const Sessions& c : kSessions) {
    SCOPED_TRACE(c.what);
    Dialog shown = defaults(description), expected = shown;
    for (const Dialog& changes : c.changes) {
      for (const auto& [id, value] : changes) shown[id] = value, expected[id] = value;
      const std::string line = write_command_line(description, shown);
      SCOPED_TRACE(line);
      const auto reopened = read_command_line(description, line);
      ASSERT_TRUE(reopened.has_value()) << "the saved line cannot be read back";
      EXPECT_EQ(*reopened, expected);
      shown = *reopened;

      // The program (and the dialog's preview) gets every setting that leaves its default.
      std::map<std::string, std::string> wanted;
      const Dialog untouched = defaults(description);
      for (const Meaning& m : kMeanings) {
        const std::string& value = expected.at(m.control);
        if (value == untouched.at(m.control)) continue;
        wanted[m.setting] = m.values.empty() ? value : m.values.at(value);
      }
      EXPECT_EQ(program_settings(line), wanted);
    }
  }
}

}  // namespace
