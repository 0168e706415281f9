// `cmake --install` with prefix /usr into a temporary DESTDIR: the layout the desktops and
// screen saver daemons look in, the desktop entries through desktop-file-validate, the
// XScreenSaver description through xmllint and against the settings' limits, the manual
// page through man --warnings, and the icons as the program's drawing.
#include <gtest/gtest.h>

#include <sstream>

#include "installed_tree.h"
#include "png_reader.h"
#include "tests/support/expected_facts.h"
#include "veltrane_version.h"

namespace install_test {
namespace {

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    const Ran& r = InstalledTree::get().install();
    ASSERT_EQ(r.status, 0) << r.output;
  }
  static fs::path at(const std::string& relative) { return InstalledTree::get().prefix() / relative; }
};

// ---- the layout ----

TEST_F(Installed, HoldsExactlyTheLayout) {
  EXPECT_EQ(files_below(InstalledTree::get().prefix()), expected_files(false));
}

TEST_F(Installed, ProgramIsExecutableAndTheHackFolderLinksToIt) {
  const auto program = at("bin/veltrane");
  ASSERT_TRUE(fs::is_regular_file(program));
  EXPECT_NE(fs::status(program).permissions() & fs::perms::others_exec, fs::perms::none);

  const auto hack = at("libexec/xscreensaver/veltrane");
  ASSERT_TRUE(fs::is_symlink(hack));
  // Relative, so that it holds wherever the tree is unpacked (DESTDIR, a package's root).
  EXPECT_TRUE(fs::read_symlink(hack).is_relative()) << fs::read_symlink(hack);
  EXPECT_TRUE(fs::equivalent(hack, program));
}

// Configuration and the password message run in the program with dialogs, which the command
// finds in libexec from either of its names. Without a display that program says so itself;
// had the command not found it, it would say that instead.
TEST_F(Installed, RunsNeedingDialogsReachTheProgramWithDialogs) {
  const auto dialogs = at("libexec/veltrane/veltrane-dialogs");
  ASSERT_TRUE(fs::is_regular_file(dialogs));
  EXPECT_NE(fs::status(dialogs).permissions() & fs::perms::others_exec, fs::perms::none);
  struct Case {
    const char* command;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"bin/veltrane", {"/c"}},
      {"bin/veltrane", {"/A"}},
      {"bin/veltrane", {}},
      {"libexec/xscreensaver/veltrane", {"-c:7"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{at(c.command).string()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.command + (c.args.empty() ? std::string() : " " + c.args[0]));
    const Ran r = run(argv, {"DISPLAY=", "QT_QPA_PLATFORM="});
    EXPECT_EQ(r.status, 1) << r.output;
    // The program with dialogs answers, naming the variable that is missing.
    EXPECT_NE(r.output.find("no X display: DISPLAY is not set"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("cannot run"), std::string::npos) << r.output;
  }
}

TEST_F(Installed, DataFilesAreReadableByAllAndWritableByTheOwnerOnly) {
  for (const auto& f : expected_files(false)) {
    if (f.rfind("bin/", 0) == 0 || f.rfind("libexec/", 0) == 0) continue;
    SCOPED_TRACE(f);
    const auto p = fs::status(at(f)).permissions();
    EXPECT_EQ(p & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  }
}

TEST_F(Installed, IconsAreTheProgramIconAtTheirFolderSize) {
  for (const int size : res::kThemeIconSizes) {
    SCOPED_TRACE(size);
    const std::string n = std::to_string(size);
    Picture png;
    ASSERT_TRUE(read_png(at("share/icons/hicolor/" + n + "x" + n + "/apps/veltrane.png").string(), png));
    ASSERT_EQ(png.width, size);
    ASSERT_EQ(png.height, size);
    int mismatches = 0, figure = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        mismatches += png.at(x, y) != res::program_icon_pixel(size, x, y) ? 1 : 0;
        figure += png.at(x, y) == expected::default_head_pixel ? 1 : 0;
      }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(figure, size * size / 10) << "the figure fills a good part of the icon";
    EXPECT_EQ(png.at(0, 0), 0u) << "black around it";
  }
}

// ---- the desktop entries ----

struct EntryCase {
  const char* test_name;
  const char* path;
};
class DesktopEntry : public Installed, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(DesktopEntry, PassesTheValidator) {
  const Ran r = run({"desktop-file-validate", at(GetParam().path).string()});
  EXPECT_EQ(r.status, 0) << r.output;
  // Hints may remain (a screen saver theme has no main menu category); nothing worse.
  EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("warning:"), std::string::npos) << r.output;
}

const EntryCase kEntries[] = {{"MenuEntry", "share/applications/veltrane.desktop"},
                              {"ScreenSaverTheme", "share/applications/screensavers/veltrane.desktop"}};
INSTANTIATE_TEST_SUITE_P(Installed, DesktopEntry, ::testing::ValuesIn(kEntries),
                         [](const auto& entry) { return std::string(entry.param.test_name); });

TEST_F(Installed, ScreenSaverThemeRunsTheHackFromTheHackFolder) {
  auto keys = desktop_keys(at("share/applications/screensavers/veltrane.desktop"));
  EXPECT_EQ(keys["Type"], "Application");
  EXPECT_EQ(keys["Categories"], "Screensaver;");
  EXPECT_EQ(keys["Exec"], "veltrane --root");
  // mate-screensaver and xfce4-screensaver look the command up in the hack folder only.
  EXPECT_TRUE(fs::exists(at("libexec/xscreensaver/" + keys["TryExec"])));
  EXPECT_TRUE(fs::exists(at("bin/" + keys["TryExec"])));
  EXPECT_TRUE(fs::exists(at("share/icons/hicolor/48x48/apps/" + keys["Icon"] + ".png")));
}

TEST_F(Installed, MenuEntryOpensTheSettings) {
  auto keys = desktop_keys(at("share/applications/veltrane.desktop"));
  EXPECT_EQ(keys["Type"], "Application");
  EXPECT_EQ(keys["Exec"], "veltrane /C");
  EXPECT_TRUE(fs::exists(at("bin/" + keys["TryExec"])));
  EXPECT_TRUE(fs::exists(at("share/icons/hicolor/48x48/apps/" + keys["Icon"] + ".png")));
  EXPECT_EQ(keys["Categories"].find("Screensaver"), std::string::npos)
      << "that category means the entry starts the saver itself";
}

// ---- the AppStream metadata ----

constexpr const char* kMetainfo = "share/metainfo/org.example.veltrane.metainfo.xml";

TEST_F(Installed, AppStreamMetadataPassesTheValidatorPedantically) {
  // The tree as well: it checks the launchable desktop entry and the icon beside the file.
  const Ran file = run({"appstreamcli", "validate", "--no-net", "--pedantic", at(kMetainfo).string()});
  EXPECT_EQ(file.status, 0) << file.output;
  const Ran tree = run({"appstreamcli", "validate-tree", "--no-net", "--pedantic",
                        InstalledTree::get().prefix().parent_path().string()});
  EXPECT_EQ(tree.status, 0) << tree.output;
  for (const Ran* r : {&file, &tree})
    for (const std::string& line : lines_of(r->output))
      EXPECT_TRUE(line.rfind("E:", 0) != 0 && line.rfind("W:", 0) != 0 && line.rfind("I:", 0) != 0 &&
                  line.rfind("P:", 0) != 0)
          << line;
}

TEST_F(Installed, AppStreamReleasesAreTheChangelogsEntries) {
  const std::string changelog = (fs::path(VELTRANE_SOURCE_DIR) / "packaging/changelog").string();
  const auto versions = lines_of(run({"dpkg-parsechangelog", "-l", changelog, "--all", "-S", "Version"}).output);
  const auto dates = lines_of(run({"dpkg-parsechangelog", "-l", changelog, "--all", "-S", "Date"}).output);
  ASSERT_FALSE(versions.empty());
  ASSERT_EQ(versions.size(), dates.size());
  EXPECT_EQ(versions.front(), VELTRANE_VERSION_TEXT) << "the newest entry is the project version";
  std::vector<std::string> release_versions, release_dates;
  for (std::size_t i = 1;; ++i) {
    const std::string n = std::to_string(i);
    const Ran v = run({"xmllint", "--xpath", "string(//releases/release[" + n + "]/@version)", at(kMetainfo).string()});
    if (trimmed(v.output).empty()) break;
    release_versions.push_back(trimmed(v.output));
    release_dates.push_back(trimmed(
        run({"xmllint", "--xpath", "string(//releases/release[" + n + "]/@date)", at(kMetainfo).string()}).output));
  }
  EXPECT_EQ(release_versions, versions);
  std::vector<std::string> iso;  // the changelog's RFC 2822 dates as the calendar date in UTC
  iso.reserve(dates.size());
  for (const auto& d : dates) iso.push_back(trimmed(run({"date", "-u", "-d", d, "+%F"}).output));
  EXPECT_EQ(release_dates, iso);
  const Ran items =
      run({"xmllint", "--xpath", "count(//releases/release[1]/description/ul/li)", at(kMetainfo).string()});
  EXPECT_NE(trimmed(items.output), "0") << "the newest release says what it brings";
}

TEST_F(Installed, AppStreamLaunchesTheSettingsEntryWithTheProgramIcon) {
  const auto value = [&](const std::string& expression) {
    return trimmed(run({"xmllint", "--xpath", "string(" + expression + ")", at(kMetainfo).string()}).output);
  };
  EXPECT_EQ(value("/component/@type"), "desktop-application");
  EXPECT_EQ(value("//launchable[@type='desktop-id']"), "veltrane.desktop");
  EXPECT_EQ(desktop_keys(at("share/applications/" + value("//launchable[@type='desktop-id']")))["Exec"], "veltrane /C");
  EXPECT_TRUE(fs::exists(at("share/icons/hicolor/128x128/apps/" + value("//icon[@type='stock']") + ".png")));
  EXPECT_TRUE(fs::exists(at("bin/" + value("//provides/binary"))));
  EXPECT_EQ(value("//content_rating/@type"), "oars-1.1");
  // The screenshots are the README's pictures, under the home page's images/.
  for (const char* picture : {"rain.png", "colours.png"}) {
    EXPECT_TRUE(fs::exists(fs::path(VELTRANE_SOURCE_DIR) / "docs/images" / picture)) << picture;
    EXPECT_EQ(value(std::string("//screenshot/image[contains(., '/images/") + picture + "')]"),
              value("//url[@type='homepage']") + "/images/" + picture);
  }
}

// ---- the XScreenSaver description ----

class HackDescription : public Installed {
 protected:
  std::string xpath(const std::string& expression) {
    const Ran r = run({"xmllint", "--xpath", expression, at("share/xscreensaver/config/veltrane.xml").string()});
    std::string out = r.status == 0 ? r.output : "";
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

TEST_F(HackDescription, IsWellFormed) {
  const Ran r = run({"xmllint", "--noout", at("share/xscreensaver/config/veltrane.xml").string()});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "");
}

TEST_F(HackDescription, NamesTheHackItsCommandAndDescribesIt) {
  EXPECT_EQ(xpath("string(/screensaver/@name)"), "veltrane");
  EXPECT_EQ(xpath("string(/screensaver/@_label)"), "Veltrane");
  EXPECT_EQ(xpath("string(/screensaver/command/@arg)"), "--root");
  EXPECT_NE(xpath("string(/screensaver/_description)").find("stick-figure glyphs"), std::string::npos);
}

// The sliders: the control's range and default are the setting's own.
TEST_F(HackDescription, SlidersSetTheirSettingWithinItsLimits) {
  const char* sliders[] = {"lines_cnt",       "lines_len_hi", "lines_len_low", "lines_speed",
                           "lines_speed_low", "lines_bold",   "lines_changing"};
  for (const char* name : sliders) {
    SCOPED_TRACE(name);
    const expected::Setting* s = expected::setting(name);
    ASSERT_NE(s, nullptr);
    const std::string control = "//number[@arg='--" + std::string(s->option) + " %']";
    ASSERT_EQ(xpath("count(" + control + ")"), "1");
    EXPECT_EQ(xpath("string(" + control + "/@low)"), std::to_string(s->low));
    EXPECT_EQ(xpath("string(" + control + "/@high)"), std::to_string(s->high));
    EXPECT_EQ(xpath("string(" + control + "/@default)"), std::to_string(s->default_value));
  }
}

// A check box adds its argument only when it leaves the setting's default.
TEST_F(HackDescription, CheckBoxesArgueOnlyAgainstTheDefault) {
  const char* flags[] = {"lines_font", "lines_fbold", "lines_fchanging"};
  for (const char* name : flags) {
    SCOPED_TRACE(name);
    const expected::Setting* s = expected::setting(name);
    ASSERT_NE(s, nullptr);
    const bool on = s->default_value != 0;
    const std::string arg = "--" + std::string(s->option) + (on ? " 0" : " 1");
    EXPECT_EQ(xpath(std::string("count(//boolean[@") + (on ? "arg-unset" : "arg-set") + "='" + arg + "'])"), "1");
  }
}

TEST_F(HackDescription, GridListOffersTheThreeStylesWithTheDefaultUnargued) {
  EXPECT_EQ(xpath("count(//select[@id='grid']/option)"), "3");
  EXPECT_EQ(xpath("string(//select[@id='grid']/option[1]/@arg-set)"), "--grid 0");
  EXPECT_EQ(xpath("count(//select[@id='grid']/option[2]/@arg-set)"), "0") << "standard (1) is the default";
  EXPECT_EQ(xpath("string(//select[@id='grid']/option[3]/@arg-set)"), "--grid 2");
}

// Automatic (0) is the default and adds nothing; then each whole factor 1 to 4 in order.
TEST_F(HackDescription, SizeListOffersAutomaticAndTheFourFactors) {
  EXPECT_EQ(xpath("count(//select[@id='size']/option)"), "5");
  EXPECT_EQ(xpath("count(//select[@id='size']/option[1]/@arg-set)"), "0") << "automatic is the default";
  for (int k = 1; k <= 4; ++k)
    EXPECT_EQ(xpath("string(//select[@id='size']/option[" + std::to_string(k + 1) + "]/@arg-set)"),
              "--scale " + std::to_string(k));
}

// Every argument of every control is one `--OPTION VALUE` with a stored setting's option, and
// no two controls share an option: XScreenSaver reads a control's value back by its option.
TEST_F(HackDescription, EveryArgumentNamesAStoredSetting) {
  // xmllint prints the attributes as  arg="..." arg-set="..." ...
  const std::string args = xpath("//@arg | //@arg-set | //@arg-unset");
  int count = 0;
  std::map<std::string, std::string> arguments;  // option -> the first argument with it
  for (auto open = args.find("=\""); open != std::string::npos; open = args.find("=\"", open + 2)) {
    const auto close = args.find('"', open + 2);
    ASSERT_NE(close, std::string::npos) << args;
    const std::string value = args.substr(open + 2, close - open - 2);
    open = close - 1;
    if (value == "--root") continue;
    SCOPED_TRACE(value);
    ++count;
    ASSERT_EQ(value.rfind("--", 0), 0u);
    const auto space = value.find(' ');
    ASSERT_NE(space, std::string::npos);
    const std::string option = value.substr(2, space - 2);
    EXPECT_NE(expected::setting_by_option(option), nullptr);
    const auto [first, fresh] = arguments.emplace(option, value);
    // The grid's and the size's choices are one control each.
    EXPECT_TRUE(fresh || option == "grid" || option == "scale") << "also in " << first->second;
    const std::string number = value.substr(space + 1);
    EXPECT_TRUE(number == "%" || (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos))
        << number;
  }
  EXPECT_GE(count, 12) << args;
}

// ---- the manual page ----

TEST_F(Installed, ManualPageRendersWithoutAWarning) {
  const std::string page = at("share/man/man6/veltrane.6").string();
  // Only what man and groff say on standard error is kept.
  const Ran r = run({"sh", "-c", "man --warnings -E UTF-8 -l \"$0\" >/dev/null", page},
                    {"LC_ALL=C.UTF-8", "MANWIDTH=80", "MANPAGER=cat", "PAGER=cat"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "");
}

// On an 80-column terminal no line runs past the edge (examples are set by hand, not filled).
TEST_F(Installed, ManualPageFitsEightyColumns) {
  const Ran text = run({"man", "-E", "UTF-8", "-l", at("share/man/man6/veltrane.6").string()},
                       {"LC_ALL=C.UTF-8", "MANWIDTH=80", "MANPAGER=cat", "PAGER=cat"});
  ASSERT_EQ(text.status, 0) << text.output;
  std::istringstream in(text.output);
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    std::size_t columns = 0;  // characters, not bytes: the page has a few in UTF-8
    for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
    EXPECT_LE(columns, 80u) << line;
  }
  EXPECT_GT(lines, 100) << text.output;
}

TEST_F(Installed, ManualPageHasItsSectionsAndAWhatisLine) {
  const std::string page = at("share/man/man6/veltrane.6").string();
  const Ran text = run({"man", "-E", "UTF-8", "-l", page}, {"LC_ALL=C.UTF-8", "MANWIDTH=80", "MANPAGER=cat"});
  ASSERT_EQ(text.status, 0) << text.output;
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "MODES", "OPTIONS", "SETTINGS", "HOSTS", "ENVIRONMENT",
                              "FILES", "EXIT STATUS", "SEE ALSO"})
    EXPECT_NE(text.output.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  // The whatis database reads the NAME line as "page - summary".
  const Ran whatis = run({"lexgrog", page});
  EXPECT_EQ(whatis.status, 0) << whatis.output;
  EXPECT_NE(whatis.output.find("\"veltrane - falling-glyph rain screen saver\""), std::string::npos) << whatis.output;
}

// The options a line begins with ("-h, --help  print ..." -> -h, --help): its first words
// while they begin with - or /, without their commas.
std::vector<std::string> leading_options(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream words(text);
  for (std::string w; words >> w;) {
    if (!w.empty() && w.back() == ',') w.pop_back();
    if (w.empty() || (w[0] != '-' && w[0] != '/')) break;
    out.push_back(w);
  }
  return out;
}

// Every switch and option that the installed program's --help lists has its own entry in the
// manual page, and the single-dash spellings it names are there too.
TEST_F(Installed, ManualPageDescribesEveryOptionOfTheHelp) {
  const Ran help = run({at("bin/veltrane").string(), "--help"}, {"DISPLAY="});
  ASSERT_EQ(help.status, 0) << help.output;
  const Ran page = run({"man", "-E", "UTF-8", "-l", at("share/man/man6/veltrane.6").string()},
                       {"LC_ALL=C.UTF-8", "MANWIDTH=1000", "MANPAGER=cat"});
  ASSERT_EQ(page.status, 0) << page.output;
  std::set<std::string> tags;  // the first words of the page's tagged paragraphs
  {
    std::istringstream in(page.output);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("       ", 0) == 0 && line.size() > 7 && line[7] != ' ')
        for (const std::string& w : leading_options(line.substr(7))) tags.insert(w);
  }
  std::istringstream in(help.output);
  int options = 0;
  for (std::string line; std::getline(in, line);) {
    // "  --window-id ID      ..." and "  -h, --help ..." name options; "(also -root)" a spelling.
    if (line.rfind("  -", 0) == 0 || line.rfind("  /", 0) == 0) {
      for (const std::string& w : leading_options(line)) {
        ++options;
        EXPECT_TRUE(tags.count(w)) << w << " has no entry in the manual page";
      }
    }
    for (auto also = line.find("(also "); also != std::string::npos; also = line.find("(also ", also + 1)) {
      const std::string spelling = line.substr(also + 6, line.find(')', also) - also - 6);
      EXPECT_NE(page.output.find(spelling), std::string::npos) << spelling;
    }
  }
  EXPECT_GE(options, 8) << help.output;
}

}  // namespace
}  // namespace install_test
