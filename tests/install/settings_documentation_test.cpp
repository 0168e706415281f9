// The stored settings as README.md and the manual page document them: every one, with the
// range and default of its definition, and colour examples whose numbers are the COLORREF
// (0x00BBGGRR) of their #RRGGBB.
#include <gtest/gtest.h>

#include <sstream>

#include "installed_tree.h"
#include "settings/settings_table.h"
#include "tests/support/expected_facts.h"

namespace install_test {
namespace {

std::vector<std::string> table_cells(const std::string& row) {
  std::vector<std::string> cells;
  std::stringstream in(row.substr(1));
  for (std::string cell; std::getline(in, cell, '|');) {
    const auto b = cell.find_first_not_of(' '), e = cell.find_last_not_of(' ');
    cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
  }
  return cells;
}

std::string strip_backticks(std::string s) {
  std::erase(s, '`');
  return s;
}

// The COLORREF of an HTML colour: red in the low byte, blue in the third.
long colorref_of_html(const std::string& rrggbb) {
  const long rgb = std::stol(rrggbb, nullptr, 16);
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

std::string readme() { return read_file(fs::path(VELTRANE_SOURCE_DIR) / "README.md"); }

// The README's table rows that begin with a setting's name, by name.
std::map<std::string, std::vector<std::string>> readme_settings_rows() {
  std::map<std::string, std::vector<std::string>> rows;
  std::istringstream in(readme());
  for (std::string line; std::getline(in, line);)
    if (line.rfind("| `lines_", 0) == 0) {
      auto cells = table_cells(line);
      rows[strip_backticks(cells[0])] = cells;
    }
  return rows;
}

TEST(ReadmeSettings, TableGivesEachSettingItsRangeDefaultAndFormat) {
  const auto rows = readme_settings_rows();
  std::set<std::string> documented, defined;
  for (const auto& [name, cells] : rows) documented.insert(name);
  for (const auto& s : expected::settings) defined.insert(s.name);
  EXPECT_EQ(documented, defined);
  for (const auto& s : expected::settings) {
    SCOPED_TRACE(s.name);
    const auto it = rows.find(s.name);
    if (it == rows.end()) continue;
    const auto& cells = it->second;  // name | option | what it does | range | default | format
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_EQ(cells[1], "`--" + std::string(s.option) + "`");
    EXPECT_FALSE(cells[2].empty());
    EXPECT_EQ(strip_backticks(cells[3]), s.range);
    EXPECT_EQ(cells[4].substr(0, cells[4].find(' ')), std::to_string(s.default_value));
    EXPECT_FALSE(cells[5].empty());
  }
}

// A setting the program stores but the documentation leaves out is found here.
TEST(ReadmeSettings, DocumentsEveryValueTheProgramStores) {
  std::set<std::string> documented, stored;
  for (const auto& [name, cells] : readme_settings_rows()) documented.insert(name);
  for (const SettingRow& row : settings_table()) stored.insert(row.name);
  EXPECT_EQ(documented, stored);
}

TEST(ReadmeSettings, ColourExamplesAreTheColourrefOfTheirHexColour) {
  // Rows like: | orange | `#FF8000` | `33023` |
  std::istringstream in(readme());
  int examples = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| ", 0) != 0) continue;
    const auto cells = table_cells(line);
    if (cells.size() != 3 || cells[1].size() != 9 || cells[1].rfind("`#", 0) != 0) continue;
    ++examples;
    EXPECT_EQ(std::stol(strip_backticks(cells[2])), colorref_of_html(cells[1].substr(2, 6))) << line;
  }
  EXPECT_GE(examples, 3) << "the colour examples are missing";
}

// The manual page rendered with lines long enough that each paragraph is one line.
std::string rendered_manual_page() {
  const Ran r = run({"man", "-E", "UTF-8", "-l", (fs::path(VELTRANE_BINARY_DIR) / "packaging" / "veltrane.6").string()},
                    {"LC_ALL=C.UTF-8", "MANWIDTH=1000", "MANPAGER=cat"});
  return r.status == 0 ? r.output : "";
}

TEST(ManualPageSettings, EachSettingHasItsRangeAndDefault) {
  const std::string page = rendered_manual_page();
  ASSERT_FALSE(page.empty());
  std::set<std::string> documented, defined;
  std::istringstream in(page);
  std::map<std::string, std::string> bodies;
  std::string tag;
  for (std::string line; std::getline(in, line);) {
    // A tag line: seven spaces of indent and the name alone.
    if (line.rfind("       lines_", 0) == 0 && line.find(' ', 7) == std::string::npos) {
      tag = line.substr(7);
      documented.insert(tag);
    } else if (!tag.empty() && !line.empty()) {
      bodies[tag] = line;
      tag.clear();
    }
  }
  for (const auto& s : expected::settings) defined.insert(s.name);
  EXPECT_EQ(documented, defined);
  for (const auto& s : expected::settings) {
    SCOPED_TRACE(s.name);
    const std::string& body = bodies[s.name];
    const auto range = body.find(std::string("Range ") + s.range);
    EXPECT_NE(range, std::string::npos) << body;
    EXPECT_NE(body.find("default " + std::to_string(s.default_value), range), std::string::npos) << body;
  }
}

TEST(ManualPageSettings, HexColourExampleIsItsColourref) {
  // "... so #FF8000 (orange) is 0x0080FF, that is 33023 ..."
  const std::string page = rendered_manual_page();
  const auto is = page.find(") is 0x");
  ASSERT_NE(is, std::string::npos);
  const auto hash = page.rfind('#', is);
  ASSERT_NE(hash, std::string::npos);
  const std::string html = page.substr(hash + 1, 6);
  const std::string hex = page.substr(is + 7, 6);
  const auto that_is = page.find(", that is ", is);
  ASSERT_NE(that_is, std::string::npos);
  EXPECT_EQ(std::stol(hex, nullptr, 16), colorref_of_html(html));
  EXPECT_EQ(std::stol(page.substr(that_is + 10)), colorref_of_html(html));
}

}  // namespace
}  // namespace install_test
