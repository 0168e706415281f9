// The settings' documentation from the settings table.
#include "tools/settings_docs.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <string_view>

namespace settings_docs {
namespace {

// The words of the documentation around each setting, in the order it lists them.
struct SettingText {
  // Must be a name the settings table knows, or row_of aborts the run.
  const char* name;
  const char* option_line;  // the manual's line for the option, before the setting's name
  const char* manual;       // the manual's paragraph (roff), before the range line
};

// Both manual lists walk this array, so its order is the manual's order, and a setting appears
// there only once it has an entry here. The strings go into the page unescaped: a line that starts
// with a dot is a roff request, and a minus sign is written as an escaped hyphen.
constexpr SettingText kTexts[] = {
    {"lines_cnt", "The number of columns,", "Number of rain columns."},
    {"lines_len_hi", "The longest column,", "Longest column, in glyph cells."},
    {"lines_len_low", "The shortest column,", "Shortest column, in glyph cells."},
    {"lines_speed", "The fastest speed,",
     "Fastest speed.\n"
     "Each column falls at a speed drawn between\n"
     ".B lines_speed_low\n"
     "and\n"
     ".BR lines_speed ;\n"
     "speed\n"
     ".I s\n"
     "moves the head\n"
     ".RI \"0.02 \\(mu \" s \" \\(mu \" cell \" + 0.3\"\n"
     "pixels per frame, where\n"
     ".I cell\n"
     "is the glyph cell size (14 or 17 pixels)."},
    {"lines_speed_low", "The slowest speed,", "Slowest speed."},
    {"lines_bold", "The share of bold glyphs,", "Share of bold glyphs, which are drawn with a soft glow, in per cent."},
    {"lines_fbold", "The head glyph always bold,", "Flag: the head glyph of every column is always bold."},
    {"lines_changing", "The chance of changing glyphs,",
     "Chance that a glyph changes in a frame, in tenths of a per cent."},
    {"lines_fchanging", "The head glyph changing on each row,",
     "Flag: the head glyph changes whenever the head enters a new cell row."},
    {"lines_grid", "The grid style,",
     "Grid style: 0, no grid, the columns glide pixel by pixel;\n"
     "1, standard, the columns jump a cell at a time and the glyphs behind the head stay in place;\n"
     "2, sharp, the columns jump a cell at a time and their glyphs move with the head."},
    {"lines_font", "Small glyphs,",
     "Flag: small glyphs on a 14\\-pixel cell when on, large glyphs on a 17\\-pixel cell when off."},
    {"lines_color", "The glyph colour,", "Glyph colour, as a COLORREF; the shades of the columns are derived from it."},
    {"lines_background", "The background colour,", "Background colour, as a COLORREF."},
    {"lines_timeout", "The time limit,", "Time limit of the full\\-screen saver in seconds; 0 means none."},
    {"lines_multimon", "One rain across all monitors,",
     "Flag: with more than one monitor the full\\-screen saver spans all of them."},
    {"lines_scale", "The glyph size,",
     "Glyph size: 0 follows the desktop's scale\n"
     ".RB ( Xft.dpi\n"
     "divided by 96, rounded, at most 4; 1 without it), 1 to 4 draws every glyph cell that many\n"
     "times larger.\n"
     "The small preview always draws at factor 1."},
};

// XScreenSaver's controls. A number is a slider; a setting with a few values a list of
// choices, the default one without an argument; a flag a check box that argues only when it
// leaves its default.
struct Choice {
  const char* id;
  const char* label;
};

// Which control is written depends first on the setting's kind: a flag becomes a check box
// whatever else is filled in. Otherwise an empty `choices` gives a slider and a filled one a list.
// The low and high labels are read for sliders only.
struct HackControl {
  const char* name;
  const char* id;
  const char* label;
  const char* low_label;   // null: the low number itself
  const char* high_label;  // null: the high number itself
  std::vector<Choice> choices;
};

// Two columns of controls.
const std::vector<HackControl>& hack_columns(int column) {
  // Static, since the caller gets a reference to the list; each list is built once, on first use.
  static const std::vector<HackControl> counts = {
      {"lines_cnt", "count", "Number of columns", nullptr, nullptr, {}},
      {"lines_len_hi", "length-max", "Column length, longest (glyphs)", nullptr, nullptr, {}},
      {"lines_len_low", "length-min", "Column length, shortest (glyphs)", nullptr, nullptr, {}},
      {"lines_speed", "speed-max", "Speed, fastest", "Slow", "Fast", {}},
      {"lines_speed_low", "speed-min", "Speed, slowest", "Slow", "Fast", {}},
  };
  // The choices carry no numbers: the first stands for the lowest value of the setting's range and
  // each next one for one more, so their order matters. The flags come last, which lets
  // xscreensaver_description keep the check boxes together.
  static const std::vector<HackControl> looks = {
      {"lines_bold", "bold", "Bold glyphs (%)", "None", "All", {}},
      {"lines_changing", "changing", "Changing glyphs (per thousand and frame)", "None", "Many", {}},
      {"lines_grid",
       "grid",
       "",
       nullptr,
       nullptr,
       {{"no-grid", "No grid: columns glide"},
        {"standard", "Standard grid: glyphs stay, the head jumps"},
        {"sharp", "Sharp grid: glyphs jump with the head"}}},
      {"lines_scale",
       "size",
       "",
       nullptr,
       nullptr,
       {{"size-auto", "Glyph size: as the desktop"},
        {"size-1", "Glyph size: 1x"},
        {"size-2", "Glyph size: 2x"},
        {"size-3", "Glyph size: 3x"},
        {"size-4", "Glyph size: 4x"}}},
      {"lines_font", "small-font", "Small glyphs", nullptr, nullptr, {}},
      {"lines_fbold", "first-bold", "First glyph always bold", nullptr, nullptr, {}},
      {"lines_fchanging", "first-changing", "First glyph changes on each row", nullptr, nullptr, {}},
  };
  return column == 0 ? counts : looks;
}

// Copied into the XML without escaping, so it cannot hold an ampersand or a less-than sign. The
// closing line break puts the end tag on its own line.
constexpr std::string_view kDescription =
    "Columns of tiny stick-figure glyphs fall down the screen at their own speeds. The head of\n"
    "each column is a nearly white shade of the glyph colour and its trail fades through four\n"
    "darker shades; some glyphs are bold with a soft glow, glyphs change at random, and the\n"
    "columns glide pixel by pixel or jump on a cell grid.\n"
    "\n"
    "Settings left at their defaults here come from veltrane's own settings (run \"veltrane\" to\n"
    "open its settings dialog; see veltrane(6)).\n";

// A name missing from the table is a mistake in the lists above, not in the user's input, so it
// ends the program instead of producing incomplete documentation. The callers can therefore use
// the reference without a check.
const SettingRow& row_of(const char* name) {
  const SettingRow* row = find_setting(name);
  if (!row) {
    std::fprintf(stderr, "settings documentation: no setting %s\n", name);
    std::abort();
  }
  return *row;
}

// The values a setting is documented to take: its limits, or what its kind allows.
SettingRange documented_range(const SettingRow& row) {
  // Only a number has its limits looked up in the table. A colour takes 24 bits, one byte for each
  // part, and seconds go up to 2147483647.
  switch (row.kind) {
    case SettingKind::flag: return {0, 1};
    case SettingKind::colour: return {0, 0xFFFFFF};
    case SettingKind::seconds: return {0, INT32_MAX};
    case SettingKind::number: break;
  }
  return setting_range(row);
}

// Some settings are bounded above by another setting rather than by a number; this gives that
// other setting's row, or null when the limit is a plain number.
const SettingRow* ceiling_of(const SettingRow& row) {
  return row.limit.ceiling_field ? find_setting(row.limit.ceiling_field) : nullptr;
}

// Roff may print a bare hyphen as a typographic one, which a reader could not paste into a shell,
// so each is escaped: "a-b" becomes "\-\-a\-b".
std::string roff_option(const char* option) {
  std::string text;
  for (const char* c = option; *c; ++c) text += *c == '-' ? std::string("\\-") : std::string(1, *c);
  return "\\-\\-" + text;
}

// "default 50." with what a colour's number is.
std::string default_words(const SettingRow& row) {
  std::string words = "default " + std::to_string(row.default_value);
  if (row.kind == SettingKind::colour) {
    // A COLORREF holds red in its lowest byte, the reverse of the usual RRGGBB. A default of 65280
    // gives "default 65280 (0x0000FF00: red 0, green 255, blue 0)."
    const auto c = static_cast<std::uint32_t>(row.default_value);
    // The longest text is 43 characters, with three digits for each part, so it fits with its
    // terminator.
    char spelled[80];
    std::snprintf(spelled, sizeof spelled, " (0x%08" PRIX32 ": red %" PRIu32 ", green %" PRIu32 ", blue %" PRIu32 ")",
                  c, c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu);
    words += spelled;
  }
  return words + ".";
}

std::string manual_range_line(const SettingRow& row) {
  const SettingRange range = documented_range(row);
  // The ceiling's name is set in bold by a request of its own, which has to start a line; hence
  // the line breaks around it, where the other form stays on one line.
  if (const SettingRow* ceiling = ceiling_of(row))
    return "Range " + std::to_string(range.low) + " to\n.BR " + ceiling->name + " ;\n" + default_words(row);
  std::string line = "Range " + range_text(row);
  // For limits 0 to 4, a reset to 0 and a default of 0 the line reads "Range 0 to 4 (any other
  // number reads as 0); default 0."
  if (row.limit.kind == SettingLimit::Kind::reset)
    line += " (any other number reads as " + std::to_string(row.limit.reset_to) + ")";
  return line + "; " + default_words(row);
}

void write_slider(std::ostringstream& out, const HackControl& c, const SettingRow& row) {
  // The slider ends at a number even when another setting is the ceiling, since the XML has no way
  // to tie one slider to another.
  const SettingRange range = documented_range(row);
  const std::string low = std::to_string(range.low), high = std::to_string(range.high);
  // XScreenSaver puts the slider's position in place of the percent sign when it builds the
  // command line. The labels are not escaped, so they must be valid inside an XML attribute.
  out << "    <number id=\"" << c.id << "\" type=\"slider\" arg=\"--" << row.option << " %\"\n"
      << "            _label=\"" << c.label << "\" _low-label=\"" << (c.low_label ? c.low_label : low)
      << "\" _high-label=\"" << (c.high_label ? c.high_label : high) << "\"\n"
      << "            low=\"" << low << "\" high=\"" << high << "\" default=\"" << row.default_value << "\"/>\n";
}

void write_choices(std::ostringstream& out, const HackControl& c, const SettingRow& row) {
  const SettingRange range = documented_range(row);
  // Counted in 64 bits: a range of 0 to 2147483647 has 2147483648 values, one more than 32 signed
  // bits hold.
  const std::int64_t values = std::int64_t{range.high} - range.low + 1;
  // The list is indexed by value below, so a short one would be read past its end and a long one
  // would lose choices. Widening a setting's range therefore stops the run here until its list is
  // extended.
  if (values != static_cast<std::int64_t>(c.choices.size())) {
    std::fprintf(stderr, "settings documentation: %s takes %lld values, its list has %zu\n", row.name,
                 static_cast<long long>(values), c.choices.size());
    std::abort();
  }
  out << "    <select id=\"" << c.id << "\">\n";
  for (std::int32_t value = range.low; value <= range.high; ++value) {
    // With a range of 0 to 4, value 3 takes the fourth choice, "size-3".
    const Choice& choice = c.choices[static_cast<std::size_t>(value - range.low)];
    out << "     <option id=\"" << choice.id << "\" _label=\"" << choice.label << "\"";
    // The default choice adds no argument, so picking it leaves the value to veltrane's own stored
    // setting.
    if (value != row.default_value) out << " arg-set=\"--" << row.option << " " << value << "\"";
    out << "/>\n";
  }
  out << "    </select>\n";
}

void write_check_box(std::ostringstream& out, const HackControl& c, const SettingRow& row) {
  const bool on = row.default_value != 0;
  // A flag that is on by default argues "0" when unchecked, and one that is off argues "1" when
  // checked; the default state passes nothing.
  out << "    <boolean id=\"" << c.id << "\" _label=\"" << c.label << "\"\n"
      << "             " << (on ? "arg-unset" : "arg-set") << "=\"--" << row.option << " " << (on ? 0 : 1) << "\"/>\n";
}

// A document's lines "| `lines_...` | ... |" as their cells, without the backticks.
std::vector<std::vector<std::string>> readme_rows(const std::string& readme) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(readme);
  for (std::string line; std::getline(in, line);) {
    // Matches only at the start of the line, which leaves out the table's heading, its separator
    // and any prose that mentions a setting.
    if (line.rfind("| `lines_", 0) != 0) continue;
    std::vector<std::string> cells;
    // The leading bar is dropped, or the first cell would be empty. A line that ends in its
    // closing bar adds no cell after it: "| `lines_x` | a |" gives "lines_x" and "a". A bar inside
    // a cell would split it.
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) {
      std::erase(cell, '`');
      // A cell of nothing but spaces has no first character to cut from and becomes an empty
      // string, so the later cells keep their positions.
      const auto b = cell.find_first_not_of(' '), e = cell.find_last_not_of(' ');
      cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
    }
    rows.push_back(cells);
  }
  return rows;
}

}  // namespace

// Used both for the manual and for the comparison with the README, so a change of wording here
// calls for the same change in the README's table. A ceiling shows as the other setting's name in
// place of a number.
std::string range_text(const SettingRow& row) {
  if (row.kind == SettingKind::flag) return "0 or 1";
  const SettingRange range = documented_range(row);
  const SettingRow* ceiling = ceiling_of(row);
  return std::to_string(range.low) + " to " + (ceiling ? std::string(ceiling->name) : std::to_string(range.high));
}

std::string xscreensaver_description() {
  std::ostringstream out;
  // The header declares ISO-8859-1, so any label or description text outside ASCII would have to
  // be in that encoding.
  out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n\n"
      << "<screensaver name=\"veltrane\" _label=\"Veltrane\">\n\n"
      << "  <command arg=\"--root\"/>\n\n"
      << "  <hgroup>\n";
  for (int column = 0; column < 2; ++column) {
    out << "   <vgroup>\n";
    // Starts afresh for each column, so that no blank line precedes its first control.
    const SettingRow* before = nullptr;
    for (const HackControl& c : hack_columns(column)) {
      const SettingRow& row = row_of(c.name);
      // A blank line between controls; the check boxes stand together.
      if (before && !(before->kind == SettingKind::flag && row.kind == SettingKind::flag)) out << "\n";
      // The flag test comes first because check boxes have no choices either and would otherwise
      // be written as sliders.
      if (row.kind == SettingKind::flag) write_check_box(out, c, row);
      else if (c.choices.empty()) write_slider(out, c, row);
      else write_choices(out, c, row);
      // Points at the table's own row, not at a copy, so it is still valid in the next round.
      before = &row;
    }
    out << "   </vgroup>\n";
    if (column == 0) out << "\n";
  }
  out << "  </hgroup>\n\n"
      << "  <_description>\n"
      << kDescription << "  </_description>\n"
      << "</screensaver>\n";
  return out.str();
}

std::string manual_options() {
  std::string out;
  for (const SettingText& text : kTexts) {
    const SettingRow& row = row_of(text.name);
    // The quotes keep the space between the bold option and the italic n, which the request would
    // otherwise join. The last request sets the setting's name in bold with a roman full stop
    // right after it.
    out += ".TP\n.BI \"" + roff_option(row.option) + " \" n\n" + text.option_line + "\n.BR " + row.name + " .\n";
  }
  return out;
}

std::string manual_settings() {
  std::string out;
  for (const SettingText& text : kTexts) {
    const SettingRow& row = row_of(text.name);
    // The manual's text has no line break at its end, so one is added here to let the range line
    // start a line, as its requests need.
    out += ".TP\n.B " + std::string(row.name) + "\n" + text.manual + "\n" + manual_range_line(row) + "\n";
  }
  return out;
}

std::string manual_page(const std::string& page_template) {
  // The markers are roff comments, invisible should the bare template be formatted. Each includes
  // its line break, so the whole line gives way to the list, which ends in a break of its own.
  const std::pair<std::string_view, std::string> lists[] = {{".\\\" settings: options\n", manual_options()},
                                                            {".\\\" settings: list\n", manual_settings()}};
  std::string page = page_template;
  for (const auto& [marker, list] : lists) {
    const auto at = page.find(marker);
    // An empty page tells the caller that a marker is missing; a half-filled page is never
    // returned. Only the first occurrence of a marker is replaced.
    if (at == std::string::npos) return "";
    page.replace(at, marker.size(), list);
  }
  return page;
}

// Compares in both directions: every setting must have its row, and every row must name a setting.
// An empty result means that the two agree.
std::vector<std::string> readme_differences(const std::string& readme) {
  std::vector<std::string> differences;
  const auto rows = readme_rows(readme);
  for (const SettingRow& row : settings_table()) {
    const std::vector<std::string>* cells = nullptr;
    // The search runs to the end, so of two rows for the same setting the later one is compared.
    for (const auto& r : rows)
      if (!r.empty() && r[0] == row.name) cells = &r;
    if (!cells) {
      differences.push_back(std::string(row.name) + ": not in the README's table");
      continue;
    }
    // The cells are read by position below: name, option, range and default are cells 0, 1, 3 and
    // 4. Cells 2 and 5 are not compared, but must be there.
    if (cells->size() != 6) {
      differences.push_back(std::string(row.name) + ": want 6 cells, not " + std::to_string(cells->size()));
      continue;
    }
    const auto differ = [&](const char* what, const std::string& readme_text, const std::string& table_text) {
      if (readme_text == table_text) return;
      std::string line = row.name;
      line.append(": ").append(what).append(" is '").append(readme_text);
      line.append("', the table's '").append(table_text).append("'");
      differences.push_back(line);
    };
    const std::string& given_default = (*cells)[4];
    differ("the option", (*cells)[1], "--" + std::string(row.option));
    differ("the range", (*cells)[3], range_text(row));
    // Only the first word counts, so the README may explain a default: "0 (none)" is compared as
    // "0". A cell without a space is taken whole.
    differ("the default", given_default.substr(0, given_default.find(' ')), std::to_string(row.default_value));
  }
  for (const auto& r : rows)
    if (!r.empty() && !find_setting(r[0])) differences.push_back(r[0] + ": in the README, not a setting");
  return differences;
}

}  // namespace settings_docs
