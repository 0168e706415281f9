// The INI file store on disk, in a temporary config folder: the file's form, tolerant
// reading, exact round trips of any bytes, and writes that never damage the old file.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/store/ini_store.h"
#include "settings/saver_settings.h"
#include "tests/support/expected_facts.h"
#include "tests/support/program_fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string kKey = expected::settings_key;

// The text with each {key} replaced by the settings key.
std::string ours(std::string text) {
  // The 5 is the length of "{key}". The search goes on behind the inserted key, so inserted text
  // is not searched again.
  for (auto at = text.find("{key}"); at != std::string::npos; at = text.find("{key}", at + kKey.size()))
    text.replace(at, 5, kKey);
  return text;
}

// Keeps "unset" (nullopt) apart from "set but empty", so that set_env() can restore either. The
// value is copied, because a later setenv may invalidate the pointer that getenv returned.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

void set_env(const char* name, const std::optional<std::string>& value) {
  if (value) ::setenv(name, value->c_str(), 1);
  else ::unsetenv(name);
}

// Binary mode keeps every byte, line endings included. A file that cannot be opened gives an empty
// string, not an error.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes missing parent folders and truncates an existing file in place, so its inode stays the
// same. The text is flushed when the stream is destroyed on return.
void spit(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Sorted, because directory_iterator gives no fixed order. Names with a leading dot are listed
// too, so leftover temporary files show up in comparisons.
std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh temporary folder as XDG_CONFIG_HOME; the environment is put back afterwards.
class TempConfig {
 public:
  // The old values are taken in the initializer list, before the body changes XDG_CONFIG_HOME. The
  // config folder inside the root is not created, so a test starts with neither folder nor file.
  TempConfig() : xdg_(env("XDG_CONFIG_HOME")), home_(env("HOME")) {
    std::string pattern = (fs::temp_directory_path() / "veltrane-ini-XXXXXX").string();
    // mkdtemp overwrites the six X in the string itself, so it needs the writable buffer, and the
    // pattern holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    root_ = pattern;
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  ~TempConfig() {
    set_env("XDG_CONFIG_HOME", xdg_);
    set_env("HOME", home_);
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }
  fs::path file() const { return root_ / "config" / "veltrane" / "registry.ini"; }

 private:
  std::optional<std::string> xdg_, home_;
  fs::path root_;
};

class IniStoreTest : public ::testing::Test {
 protected:
  // Must be declared before the store: members are initialized in order of declaration, and
  // default_path() has to see the XDG_CONFIG_HOME that this object sets.
  TempConfig config;
  platform::IniStore store{platform::IniStore::default_path()};
  fs::path file() const { return config.file(); }
};

TEST(IniStorePathTest, FollowsXdgConfigHomeThenHome) {
  // Here for its destructor, which restores the two variables that the loop below overwrites.
  TempConfig guard;
  // The last resort when HOME is unset or empty is the home folder in the password database, so
  // the user running the test needs an entry there.
  const std::string pw_home = ::getpwuid(::getuid())->pw_dir;
  const struct {
    const char* label;
    std::optional<std::string> xdg, home;
    std::string expected;
  } cases[] = {
      {"xdg set", "/x/conf", "/h", "/x/conf/veltrane/registry.ini"},
      {"xdg empty", "", "/h", "/h/.config/veltrane/registry.ini"},
      {"xdg unset", std::nullopt, "/h", "/h/.config/veltrane/registry.ini"},
      {"xdg relative is ignored", "rel/conf", "/h", "/h/.config/veltrane/registry.ini"},
      {"home unset", std::nullopt, std::nullopt, pw_home + "/.config/veltrane/registry.ini"},
      {"home empty", std::nullopt, "", pw_home + "/.config/veltrane/registry.ini"},
      {"xdg wins over an unset home", "/x", std::nullopt, "/x/veltrane/registry.ini"},
  };
  // Every row sets or unsets both variables, so nothing carries over from the row before.
  for (const auto& c : cases) {
    set_env("XDG_CONFIG_HOME", c.xdg);
    set_env("HOME", c.home);
    EXPECT_EQ(platform::IniStore::default_path(), fs::path(c.expected)) << c.label;
  }
}

TEST_F(IniStoreTest, AMissingFileReadsAsMissingAndReadingCreatesNothing) {
  EXPECT_FALSE(store.key_exists(kKey));
  EXPECT_EQ(store.read_value(kKey, "lines_cnt"), std::nullopt);
  // Checks the parent of the store's folder, so a read that made even the outermost directory
  // would fail here.
  EXPECT_FALSE(fs::exists(config.root() / "config"));
}

TEST_F(IniStoreTest, WritesMakeTheFolderTheFileAndOneLinePerValue) {
  ASSERT_TRUE(store.create_key(kKey));
  EXPECT_TRUE(store.key_exists(kKey));
  EXPECT_EQ(slurp(file()), ours("[{key}]\n"));
  ASSERT_TRUE(store.write_value(kKey, "lines_cnt", "50"));
  ASSERT_TRUE(store.write_value(kKey, "lines_color", "-1"));
  ASSERT_TRUE(store.write_value("software\\other", "x", "1"));
  // Written again after another section has been added: the 50 must become 51 on its own line,
  // neither appended as a second line nor placed in the last section.
  ASSERT_TRUE(store.write_value(kKey, "lines_cnt", "51"));
  EXPECT_EQ(slurp(file()), ours("[{key}]\nlines_cnt=51\nlines_color=-1\n\n[software\\other]\nx=1\n"));

  // Another store object, as another process would see it.
  platform::IniStore again(file());
  EXPECT_EQ(again.read_value(kKey, "lines_cnt"), "51");
  EXPECT_EQ(again.read_value(kKey, "lines_color"), "-1");
  EXPECT_EQ(again.read_value("software\\other", "x"), "1");
  EXPECT_EQ(again.read_value("software\\other", "lines_cnt"), std::nullopt);

  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  // The mask drops the file type bits. Only the owner may read or write the file, and below only
  // the owner may enter the folder.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Nothing but the file is left in its folder.
  EXPECT_EQ(folder_entries(file().parent_path()), std::vector<std::string>{"registry.ini"});
}

TEST_F(IniStoreTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
  ASSERT_TRUE(store.write_value("Software\\VeltraneScr_QZ48", "Lines_Cnt", "1"));
  // Differs from the first write in case alone, so it has to find the same section and the same
  // line. The file then keeps the first spelling and holds the second value.
  ASSERT_TRUE(store.write_value("SOFTWARE\\veltranescr_qz48", "LINES_CNT", "2"));
  EXPECT_EQ(store.read_value(kKey, "lines_cnt"), "2");
  EXPECT_TRUE(store.key_exists("sOfTwArE\\VELTRANESCR_QZ48"));
  EXPECT_EQ(slurp(file()), "[Software\\VeltraneScr_QZ48]\nLines_Cnt=2\n");
  // A key above a written one exists, as in the registry; a mere prefix of a name does not.
  EXPECT_TRUE(store.key_exists("SOFTWARE"));
  // Paths are compared by whole parts between backslashes: SOFTWARE is a full part of the written
  // key, while soft is just the beginning of one.
  EXPECT_FALSE(store.key_exists("soft"));
  EXPECT_FALSE(store.key_exists(kKey + "\\below"));
}

TEST_F(IniStoreTest, AwkwardBytesRoundTripExactly) {
  std::string every_byte;
  // The counter is an int, because an unsigned char would wrap from 255 to 0 and the loop would
  // not end.
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  // Several values look like escapes or file syntax themselves. The text a\x41, stored without
  // escaping its backslash, would read back as aA. The byte order mark is a separate literal
  // because the b of "bom" is a hex digit and would be taken into the \xBF escape.
  const std::string values[] = {
      "",
      "\\",
      "\\n",
      "a\\x41",
      "\r\n",
      "line one\nline two",
      std::string("\0x\0", 3),
      "=",
      "a=b=c",
      "[software]",
      " lead and trail ",
      "trailing\r",
      "\t",
      "\x7f\x80\xfe\xff",
      std::string("\xEF\xBB\xBF") + "bom",  // the mark, then text
      every_byte,
  };
  for (const std::string& v : values) {
    ASSERT_TRUE(store.write_value(kKey, "v", v));
    // Read through a new store object, so the value has to come from the disk and not from
    // anything the writing store remembers.
    EXPECT_EQ(platform::IniStore(file()).read_value(kKey, "v"), v) << ::testing::PrintToString(v);
    // Whatever the bytes, the value stays on its one line.
    const std::string text = slurp(file());
    // One line feed ends the section header and one the value line. A raw line feed inside a value
    // would make three and split the value.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << ::testing::PrintToString(v);
  }
  // Plain decimal text is stored as it is.
  ASSERT_TRUE(store.write_value(kKey, "v", "-2147483648"));
  EXPECT_EQ(slurp(file()), ours("[{key}]\nv=-2147483648\n"));
}

TEST_F(IniStoreTest, HandWrittenLinesAreReadTolerantly) {
  // Line endings are mixed on purpose, CRLF for the first two lines and LF for the rest: each line
  // is read by its own ending.
  spit(file(), ours("[{key}]\r\n"
                    "crlf=7\r\n"
                    "hex=\\x41\\x4a\\x4A\n"
                    "cut_hex=\\x4\n"
                    "lone_backslash=end\\\n"
                    "unknown_escape=\\q\n"
                    "spaces = 5\n"
                    "=empty name\n"
                    "dup=first\n"
                    "dup=second\n"));
  // Hex digits count in either case, so \x41\x4a\x4A gives AJJ. A bad escape makes the whole value
  // missing, not partly decoded. Of two lines with the same name the later one wins.
  const struct {
    const char* name;
    std::optional<std::string> value;
  } cases[] = {
      {"crlf", "7"},
      {"hex", "AJJ"},
      {"cut_hex", std::nullopt},
      {"lone_backslash", std::nullopt},
      {"unknown_escape", std::nullopt},
      {"spaces", "5"},
      {"spaces ", std::nullopt},
      {"", "empty name"},
      {"dup", "second"},
  };
  for (const auto& c : cases) EXPECT_EQ(store.read_value(kKey, c.name), c.value) << c.name;
  // A rewrite changes the value that was read.
  ASSERT_TRUE(store.write_value(kKey, "dup", "third"));
  EXPECT_EQ(store.read_value(kKey, "dup"), "third");
  // The write changes the last duplicate, the one that reading returns. Had it changed the first,
  // "second" would still win and the write would have no effect.
  EXPECT_NE(slurp(file()).find("dup=first\ndup=third\n"), std::string::npos);
}

// Blanks (spaces and tabs) laid out by hand around a name, `=`, a value or a section header.
TEST_F(IniStoreTest, BlanksOfAHandEditAreLayout) {
  const std::string files[] = {
      ours("[{key}]\nlines_cnt = 3\n"),
      ours("[{key}]\n lines_cnt=3\n"),
      ours("[{key}]\nlines_cnt=\t3\n"),
      ours("[{key}]\n\t lines_cnt \t= \t3 \t\n"),
      ours("[{key}]\r\nlines_cnt = 3 \r\n"),
      ours("  [{key}]\nlines_cnt=3\n"),
      ours("\t[{key}]  \nlines_cnt=3\n"),
      ours("[ {key}\t]\nlines_cnt=3\n"),
      ours("; a comment\n[{key}]\n# another = 1\n   ; lines_cnt=9\nlines_cnt=3\n"),
  };
  for (const std::string& text : files) {
    SCOPED_TRACE(::testing::PrintToString(text));
    spit(file(), text);
    EXPECT_EQ(platform::IniStore(file()).read_value(kKey, "lines_cnt"), "3");
    // Checked besides the value because the blanks may also sit around or inside the header, and
    // the key has to be found there too.
    EXPECT_TRUE(platform::IniStore(file()).key_exists(kKey));
  }
  // Blanks inside a value stay, and a value's own blanks at its ends are written as escapes.
  spit(file(), ours("[{key}]\nv = a  b \n"));
  EXPECT_EQ(store.read_value(kKey, "v"), "a  b");
  // Reading strips blanks at both ends of a value, so these two must be stored as \x20 or the
  // value would come back as a plain x.
  ASSERT_TRUE(store.write_value(kKey, "w", " x "));
  EXPECT_EQ(store.read_value(kKey, "w"), " x ");
  EXPECT_EQ(slurp(file()), ours("[{key}]\nv = a  b \nw=\\x20x\\x20\n"));
  // An edited line keeps its layout; only the value changes.
  ASSERT_TRUE(store.write_value(kKey, "v", "7"));
  EXPECT_EQ(slurp(file()), ours("[{key}]\nv = 7 \nw=\\x20x\\x20\n"));
}

// A value applied to a file keeps the file's line endings, wherever it lands.
TEST_F(IniStoreTest, AnEditKeepsTheLineEndingsOfTheFile) {
  // A new section is set off by one blank line, which is not doubled if the file already ends with
  // one. A missing last line break is added in the file's own style: "[a] CRLF x=1" plus y gives
  // "x=1 CRLF y=2 CRLF".
  const struct {
    const char* before;
    const char* path;
    const char* name;
    const char* after;
  } cases[] = {
      {"[a]\r\nx=1\r\n", "a", "x", "[a]\r\nx=2\r\n"},
      {"[a]\r\nx = 1\r\n", "a", "x", "[a]\r\nx = 2\r\n"},
      {"[a]\r\nx=1\r\n", "a", "y", "[a]\r\nx=1\r\ny=2\r\n"},
      {"[a]\r\nx=1\r\n", "b", "y", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n"},
      {"[a]\r\nx=1\r\n\r\n", "b", "y", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n"},
      {"[a]\r\nx=1", "a", "x", "[a]\r\nx=2\r\n"},  // no final line break
      {"[a]\r\nx=1", "a", "y", "[a]\r\nx=1\r\ny=2\r\n"},
      {"; notes\r\n", "a", "x", "; notes\r\n\r\n[a]\r\nx=2\r\n"},
      {"[a]\nx=1\n", "a", "x", "[a]\nx=2\n"},
      {"[a]\nx=1\n", "b", "y", "[a]\nx=1\n\n[b]\ny=2\n"},
      {"[a]\nx=1", "a", "y", "[a]\nx=1\ny=2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.before)) + " + " + c.path + "\\" + c.name);
    spit(file(), c.before);
    ASSERT_TRUE(platform::IniStore(file()).write_value(c.path, c.name, "2"));
    EXPECT_EQ(slurp(file()), c.after);
  }
}

TEST_F(IniStoreTest, DamagedLinesReadAsMissingAndSurviveARewrite) {
  // The unclosed header in the third line opens no section, so the key's section starts at the
  // fourth. The line orphan=1 stands before both and belongs to no key.
  const std::string original = ours(
      "orphan=1\n"
      "\x01\x02 garbage \xff\n"
      "[{key}\n"
      "[{key}]\n"
      "no equals sign here\n"
      "lines_cnt=12\n"
      "bad=\\q\n"
      "[not]a]section]\n"
      "after=3\n"
      "\n"
      "[other]\n"
      "k=v");  // no final line break
  spit(file(), original);
  EXPECT_EQ(store.read_value(kKey, "lines_cnt"), "12");
  EXPECT_EQ(store.read_value(kKey, "orphan"), std::nullopt);
  EXPECT_EQ(store.read_value(kKey, "bad"), std::nullopt);
  EXPECT_EQ(store.read_value("other", "k"), "v");
  // The broken header does not start a section: its lines still belong to the one before.
  EXPECT_EQ(store.read_value(kKey, "after"), "3");
  EXPECT_FALSE(store.key_exists("not]a]section"));

  // The new value goes right behind after=3, the section's last value, and before the blank line
  // that sets off [other]. The damaged lines stay byte for byte, and the last line gets the break
  // it lacked.
  ASSERT_TRUE(store.write_value(kKey, "lines_speed", "9"));
  EXPECT_EQ(slurp(file()), ours("orphan=1\n"
                                "\x01\x02 garbage \xff\n"
                                "[{key}\n"
                                "[{key}]\n"
                                "no equals sign here\n"
                                "lines_cnt=12\n"
                                "bad=\\q\n"
                                "[not]a]section]\n"
                                "after=3\n"
                                "lines_speed=9\n"
                                "\n"
                                "[other]\n"
                                "k=v\n"));
  // A damaged line reads as missing, so this write adds a line of its own instead of replacing
  // bad=\q. Both are then in the file and the readable one counts.
  ASSERT_TRUE(store.write_value(kKey, "bad", "fine"));
  EXPECT_EQ(store.read_value(kKey, "bad"), "fine");
  EXPECT_NE(slurp(file()).find("bad=\\q\n"), std::string::npos) << "the damaged line is kept";
}

TEST_F(IniStoreTest, AByteOrderMarkIsKept) {
  // The three bytes of the mark stand directly before the bracket. If they were taken as part of
  // the line, the header would not be recognized and lines_cnt would belong to no section.
  spit(file(), ours("\xEF\xBB\xBF[{key}]\nlines_cnt=3\n"));
  EXPECT_EQ(store.read_value(kKey, "lines_cnt"), "3");
  ASSERT_TRUE(store.write_value(kKey, "lines_cnt", "4"));
  EXPECT_EQ(slurp(file()), ours("\xEF\xBB\xBF[{key}]\nlines_cnt=4\n"));
}

TEST_F(IniStoreTest, NamesAndPathsThatWouldBreakTheFileAreRefused) {
  ASSERT_TRUE(store.write_value(kKey, "keep", "1"));
  // Compared again after the loops, to show that a refused call does not touch the file at all.
  const std::string before = slurp(file());
  // A blank at either end, or a comment's first character, would read back as another name.
  for (const char* name : {"a=b", "a\rb", "a\nb", "[a", "[", "=", " a", "a ", "\ta", "a\t", ";a", "#a", " "})
    EXPECT_FALSE(store.write_value(kKey, name, "x")) << ::testing::PrintToString(name);
  // A semicolon or hash at the start is not in this list, unlike for names: a path stands behind a
  // bracket, so its first character is not the first of the line.
  for (const char* path : {"a]b", "a\rb", "a\nb", "]", " a", "a ", "\ta", "a\t"}) {
    EXPECT_FALSE(store.write_value(path, "n", "x")) << ::testing::PrintToString(path);
    EXPECT_FALSE(store.create_key(path)) << ::testing::PrintToString(path);
  }
  EXPECT_EQ(slurp(file()), before);
  // A bracket or an equals sign elsewhere is fine.
  EXPECT_TRUE(store.write_value("a[b\\c=d", "x[y]", "1"));
  EXPECT_EQ(store.read_value("a[b\\c=d", "x[y]"), "1");
}

TEST_F(IniStoreTest, AFailedWriteLeavesTheOldFileByteForByte) {
  ASSERT_TRUE(store.write_value(kKey, "lines_cnt", "50"));
  ASSERT_TRUE(store.write_value(kKey, "lines_color", "6618880"));
  const std::string before = slurp(file());

  // The file may not grow beyond its present size, so the larger new one cannot be written.
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
  // ignored the write call fails with an error instead, and that is the failure this test needs.
  auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without special rights.
  small.rlim_cur = static_cast<rlim_t>(before.size());
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Both results are stored and checked once the old limit is back, because the limit holds for
  // every file this process writes, including any test output sent to a file.
  const bool written = store.write_value(kKey, "lines_background", std::string(4096, '7'));
  const bool created = store.create_key("software\\a key with a long name to grow the file");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(written);
  EXPECT_FALSE(created);
  EXPECT_EQ(slurp(file()), before);
  EXPECT_EQ(folder_entries(file().parent_path()), std::vector<std::string>{"registry.ini"}) << "no temporary left";
  // A failed write must leave no trace in the store object either: the same object still reports
  // the value as missing.
  EXPECT_EQ(store.read_value(kKey, "lines_background"), std::nullopt);
  // With the limit gone the same write succeeds.
  EXPECT_TRUE(store.write_value(kKey, "lines_background", "0"));
}

TEST_F(IniStoreTest, WhatCannotBeReadIsNeverOverwritten) {
  // A folder where the file should be: it reads as missing, and writes neither replace it nor leave temporaries.
  fs::create_directories(file());
  // A file inside makes it visible if the folder were emptied or replaced.
  spit(file() / "inside", "x");
  EXPECT_EQ(store.read_value(kKey, "lines_cnt"), std::nullopt);
  EXPECT_FALSE(store.key_exists(kKey));
  EXPECT_FALSE(store.create_key(kKey));
  EXPECT_FALSE(store.write_value(kKey, "lines_cnt", "1"));
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_EQ(slurp(file() / "inside"), "x");
  EXPECT_EQ(folder_entries(file().parent_path()), std::vector<std::string>{"registry.ini"});
}

TEST_F(IniStoreTest, FilesThatAreNotOursAreNeitherLoadedNorReplaced) {
  // Far too big for a settings file: it reads as missing and writes leave it alone.
  const std::string content = ours("[{key}]\nlines_cnt=3\n");
  spit(file(), content);
  // Growing the file fills it with zeros up to 17 MiB. The limit lies below that but above the
  // 15.5 MiB file that a later test still loads.
  fs::resize_file(file(), std::uintmax_t{17} * 1024 * 1024);
  EXPECT_EQ(store.read_value(kKey, "lines_cnt"), std::nullopt);
  EXPECT_FALSE(store.write_value(kKey, "lines_cnt", "4"));
  EXPECT_FALSE(store.create_key("software\\new"));
  EXPECT_EQ(fs::file_size(file()), 17u * 1024 * 1024);
  const std::string kept = slurp(file());
  EXPECT_EQ(kept.substr(0, content.size()), content);
  EXPECT_EQ(kept[content.size()], '\0') << "the file keeps its length, zeros after its text";

  // A FIFO in the file's place must not block the reader.
  fs::remove(file());
  // Opening a FIFO for reading normally waits until somebody opens it for writing. A reader that
  // did so would hang the test here, not fail it.
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  EXPECT_FALSE(store.key_exists(kKey));
  EXPECT_EQ(store.read_value(kKey, "lines_cnt"), std::nullopt);
  EXPECT_FALSE(store.write_value(kKey, "lines_cnt", "4"));
  EXPECT_TRUE(fs::is_fifo(file()));
}

TEST_F(IniStoreTest, AFileWhereTheFolderShouldBeFailsTheWrite) {
  // The folder's own path is taken by a plain file, so the folder cannot be made. The write has to
  // report this and leave that file alone.
  spit(config.root() / "config" / "veltrane", "not a folder");
  EXPECT_FALSE(store.write_value(kKey, "lines_cnt", "1"));
  EXPECT_EQ(slurp(config.root() / "config" / "veltrane"), "not a folder");
}

// The settings through the registry calls into the file, as the desktop program runs them.
class IniSettingsTest : public ProgramTest {
 protected:
  // The base fixture is set up first, then the backend is switched to the INI store, so
  // save_settings() and load_settings() work on the temporary file. The backend gets a pointer, so
  // the store must outlive these calls.
  void SetUp() override {
    ProgramTest::SetUp();
    backend().use_store(&store);
  }
  TempConfig config;
  platform::IniStore store{platform::IniStore::default_path()};
};

TEST_F(IniSettingsTest, SaveWritesTheSixteenValuesAndLoadReadsThemBack) {
  save_settings();
  EXPECT_EQ(slurp(config.file()),
            ours("[{key}]\n"
                 "lines_cnt=50\nlines_len_hi=50\nlines_len_low=5\nlines_speed=20\nlines_speed_low=1\n"
                 "lines_bold=20\nlines_changing=10\nlines_grid=1\nlines_fbold=1\nlines_fchanging=0\n"
                 "lines_multimon=1\nlines_font=1\nlines_color=6618880\nlines_background=0\nlines_timeout=0\n"
                 "lines_scale=0\n"));

  // The value 0xFFFFFFFF has its top bit set, so it also checks that a full 32-bit number survives
  // the way through decimal text.
  const SaverSettings record{7, 2, 9, 30, 3, 40, 0, 50, 1, 2, 0, 0xFFFFFFFFu, 0x00102030u, 120u, 0, 2};
  saver_settings = record;
  save_settings();
  // Back to the defaults before the load, so that the equality below can come only from what was
  // read.
  saver_settings = default_settings();
  load_settings();
  EXPECT_EQ(saver_settings, record);
  // Loading does more than fill the record: the cell size is worked out again from the loaded
  // glyph settings.
  EXPECT_EQ(cell_width, 34) << "large glyphs at factor 2";
}

TEST_F(IniSettingsTest, HandEditedValuesAreLimitedAndAMissingFileLeavesTheDefaults) {
  load_settings();
  EXPECT_EQ(saver_settings, default_settings());
  EXPECT_FALSE(fs::exists(config.file())) << "reading creates nothing";

  // 1000 columns are cut to 400 and a grid of 3 to 1. The low length of 80 is cut to 60, the high
  // length of the same file, although the high one stands after it.
  spit(config.file(),
       "[SOFTWARE\\VeltraneScr_qz48]\nLINES_CNT=1000\nlines_grid=3\nlines_len_low=  80\nlines_len_hi=60\n");
  load_settings();
  EXPECT_EQ(saver_settings.lines_cnt, 400);
  EXPECT_EQ(saver_settings.lines_grid, 1);
  EXPECT_EQ(saver_settings.lines_len_low, 60);
  EXPECT_EQ(saver_settings.lines_len_hi, 60);
}

TEST_F(IniSettingsTest, HandLaidOutLinesLoadAndASaveKeepsCrlfEndings) {
  const std::string hand_laid_out = ours("  [{key}]\r\n\tlines_cnt = 3\r\n lines_speed\t=\t44 \r\n");
  spit(config.file(), hand_laid_out);
  load_settings();
  EXPECT_EQ(saver_settings.lines_cnt, 3);
  EXPECT_EQ(saver_settings.lines_speed, 44);
  // The two loaded values are unchanged, so writing them again must give the same bytes, blanks
  // and tabs included. The other fourteen values are added behind them with CRLF.
  ASSERT_TRUE(save_settings());
  const std::string saved = slurp(config.file());
  EXPECT_EQ(saved.substr(0, hand_laid_out.size()), hand_laid_out);
  std::size_t lines = 0;
  for (std::size_t i = 0; i < saved.size(); ++i)
    if (saved[i] == '\n') {
      ++lines;
      // The test for i > 0 comes first, since a line feed at byte 0 has no byte before it.
      EXPECT_TRUE(i > 0 && saved[i - 1] == '\r') << "a bare line feed at byte " << i;
    }
  EXPECT_EQ(lines, 1u + 16u) << "the header and the sixteen values";
}

// What a load cannot read is named on standard error once, with its line number, and left in place.
TEST_F(IniSettingsTest, UnreadableLinesAreNamedOnceAtLoad) {
  // Blank lines and comments are no errors, so of these ten lines just 1, 6, 8 and 10 are
  // reported. The numbers count every line of the file, reported or not.
  const std::string text = ours(
      "orphan=1\n"          // 1: before any section
      "\n"                  // 2
      "[{key}]\r\n"         // 3
      "; a comment\n"       // 4
      "# lines_cnt=9\n"     // 5
      "no equals sign\r\n"  // 6
      "lines_cnt = 12\n"    // 7
      "bad=\\q\n"           // 8
      "   \t\n"             // 9
      "[broken\n");         // 10
  spit(config.file(), text);
  ::testing::internal::CaptureStderr();
  load_settings();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(saver_settings.lines_cnt, 12);
  const std::string file = config.file().string();
  EXPECT_EQ(said, "veltrane: " + file + " line 1 cannot be read and is left as it is: 'orphan=1'\n" +
                      "veltrane: " + file + " line 6 cannot be read and is left as it is: 'no equals sign'\n" +
                      "veltrane: " + file + " line 8 cannot be read and is left as it is: 'bad=\\\\q'\n" +
                      "veltrane: " + file + " line 10 cannot be read and is left as it is: '[broken'\n");
  ::testing::internal::CaptureStderr();
  // The same store object saves and loads again. The bad lines are still in the file, so silence
  // here means that the store remembers having reported them.
  ASSERT_TRUE(save_settings());
  load_settings();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "once";
  const std::string saved = slurp(config.file());
  for (const char* kept : {"orphan=1\n", "no equals sign\r\n", "bad=\\q\n", "[broken\n"})
    EXPECT_NE(saved.find(kept), std::string::npos) << kept;

  // Many: the first ten are named, the rest counted; a long line is quoted short.
  std::string many = ours("[{key}]\n");
  for (int i = 0; i < 25; ++i) many += std::string(100, 'z') + "\n";
  spit(config.file(), many);
  // A new store, because the fixture's own has already reported once.
  platform::IniStore fresh(config.file());
  ::testing::internal::CaptureStderr();
  fresh.read_value(kKey, "lines_cnt");
  const std::string listed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 11) << listed;
  EXPECT_NE(listed.find(" line 11 cannot be read"), std::string::npos) << listed;
  EXPECT_EQ(listed.find(" line 12 "), std::string::npos) << listed;
  // 60 of the 100 letters are quoted, followed by the three UTF-8 bytes of the ellipsis and the
  // closing quote.
  const std::string cut = std::string(60, 'z') + "\xE2\x80\xA6'\n";  // then "…"
  EXPECT_NE(listed.find(": '" + cut), std::string::npos) << listed;
  EXPECT_NE(listed.find(": 15 more lines cannot be read and are left as they are\n"), std::string::npos) << listed;
}

// Passes every call to an INI store; hooks see each read and write as it happens.
class HookedStore : public platform::Store {
 public:
  explicit HookedStore(platform::IniStore& base) : base_(base) {}
  bool key_exists(const std::string& path) override { return base_.key_exists(path); }
  bool create_key(const std::string& path) override { return base_.create_key(path); }
  std::optional<std::string> read_value(const std::string& path, const std::string& name) override {
    auto v = base_.read_value(path, name);
    // Runs after the value has been fetched, so a hook that changes the file can affect only later
    // reads, not the one in progress.
    if (on_read) on_read();
    return v;
  }
  bool write_value(const std::string& path, const std::string& name, const std::string& data) override {
    const bool ok = base_.write_value(path, name, data);
    // Runs after the base store has taken the value, so the hook sees the state of the disk that
    // this write left behind.
    if (on_write) on_write();
    return ok;
  }
  // The batch calls must be passed on too: between them the INI store loads once and replaces the
  // file once, and the hooks are there to observe exactly that.
  void begin_batch() override { base_.begin_batch(); }
  bool end_batch() override { return base_.end_batch(); }
  std::string failure() const override { return base_.failure(); }
  std::function<void()> on_read, on_write;

 private:
  platform::IniStore& base_;
};

// A changed inode tells that the file was replaced by another one, which its contents alone cannot
// show. Returns 0 if the file cannot be examined.
ino_t inode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Every field away from its default, so a load shows where each value came from.
SaverSettings other_record() {
  return SaverSettings{7, 2, 9, 30, 3, 40, 0, 50, 1, 2, 0, 0xFFFFFFFFu, 0x00102030u, 120u, 0, 3};
}

TEST_F(IniSettingsTest, ALoadReadsTheFileOnceAndASaveReplacesItOnce) {
  saver_settings = other_record();
  ASSERT_TRUE(save_settings());
  const std::string saved = slurp(config.file());

  // The file changes on disk right after the first value is read: the load still gives the
  // record as it was when the load began, all sixteen values from one reading.
  HookedStore hooked(store);
  backend().use_store(&hooked);
  // The three values put on disk differ from those of the saved record. A load that went back to
  // the file after its first value would pick up one of them and fail the comparison.
  hooked.on_read = [&] {
    spit(config.file(), ours("[{key}]\nlines_cnt=399\nlines_len_low=199\nlines_timeout=1\n"));
    hooked.on_read = nullptr;
  };
  saver_settings = default_settings();
  load_settings();
  EXPECT_EQ(saver_settings, other_record());

  // No write of a save replaces the file; the save as a whole replaces it once.
  spit(config.file(), saved);
  const ino_t before = inode_of(config.file());
  std::vector<ino_t> during;
  hooked.on_write = [&] { during.push_back(inode_of(config.file())); };
  saver_settings = default_settings();
  ASSERT_TRUE(save_settings());
  // Sixteen writes, and after each the old inode is still in place: the values are only gathered
  // until the batch ends.
  EXPECT_EQ(during, std::vector<ino_t>(16, before));
  // The new file is written while the old one still exists, so the two cannot share an inode
  // number.
  EXPECT_NE(inode_of(config.file()), before);
  saver_settings = other_record();
  load_settings();
  EXPECT_EQ(saver_settings, default_settings());
}

TEST_F(IniSettingsTest, AFileOfManyNoiseLinesLoadsAndSavesWithinItsBytes) {
  // Just under the size limit: fifteen and a half million blank lines around the values.
  std::string text(15u << 20, '\n');
  text += ours("[{key}]\nlines_cnt=77\n");
  text += std::string(512u << 10, '\n');
  text += "lines_speed=33\n";
  spit(config.file(), text);
  // Returns a code instead of using gtest checks, because it runs in a child process whose
  // failures would not reach the parent: 1 for wrong loaded values, 2 for a failed save.
  const auto load_and_save = [] {
    saver_settings = default_settings();
    load_settings();
    if (saver_settings.lines_cnt != 77 || saver_settings.lines_speed != 33) return 1;
    saver_settings.lines_bold = 99;
    return save_settings() ? 0 : 2;
  };
#if defined(__SANITIZE_ADDRESS__)
  ASSERT_EQ(load_and_save(), 0);  // the sanitizer's shadow memory does not mix with address-space limits
#else
  // In a child under a 400 MB address-space limit (the old store needed gigabytes).
  const pid_t child = ::fork();
  // The limit is set in the child so that it does not bind the test process itself. The child
  // leaves by _exit: if it returned from here, it would run the fixture's destructors and delete
  // the folder that the parent still needs.
  if (child == 0) {
    rlimit limit{400u << 20, 400u << 20};
    ::setrlimit(RLIMIT_AS, &limit);
    ::_exit(load_and_save());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that was killed has no exit status, so this has to be checked before WEXITSTATUS is
  // read.
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  ASSERT_EQ(WEXITSTATUS(status), 0);
#endif
  // The noise is kept as it was, the values written after the section's last one.
  const std::string after = slurp(config.file());
  EXPECT_EQ(after.substr(0, 15u << 20), std::string(15u << 20, '\n'));
  // The half MiB of blank lines stays between the two old values, and lines_len_hi, which the file
  // lacked, follows lines_speed, the last value of the section.
  EXPECT_NE(after.find("lines_cnt=77\n" + std::string(512u << 10, '\n') + "lines_speed=33\nlines_len_hi=50\n"),
            std::string::npos);
  saver_settings = default_settings();
  load_settings();
  EXPECT_EQ(saver_settings.lines_bold, 99);
  EXPECT_EQ(saver_settings.lines_cnt, 77);
}

TEST_F(IniSettingsTest, AFileOfMoreSectionsAndValuesThanAnySettingsFileIsNotOurs) {
  std::string text = ours("[{key}]\nlines_cnt=77\n");
  // Every header line counts, even though all of them name the same section. With the key's own
  // header and its value the file has two entries more than kMaxEntries.
  for (std::size_t i = 0; i < platform::ini::kMaxEntries; ++i) text += "[s]\n";
  spit(config.file(), text);
  load_settings();
  EXPECT_EQ(saver_settings, default_settings()) << "it reads as missing";
  std::string why;
  // The reason is handed back through the pointer and must name the file as well as what there is
  // too much of.
  EXPECT_FALSE(save_settings(&why));
  EXPECT_NE(why.find(config.file().string()), std::string::npos) << why;
  EXPECT_NE(why.find("sections and values"), std::string::npos) << why;
  EXPECT_EQ(slurp(config.file()), text) << "and it is left as it is";
}

TEST_F(IniSettingsTest, ASymlinkedStoreIsUpdatedThroughItsLinks) {
  // registry.ini -> ../dotfiles/link.ini -> real/veltrane.ini, as a dotfile manager may make it.
  const fs::path dotfiles = config.root() / "dotfiles";
  fs::create_directories(dotfiles / "real");
  fs::create_directories(config.file().parent_path());
  spit(dotfiles / "real" / "veltrane.ini", ours("; mine\n[{key}]\nlines_cnt=12\n"));
  // A relative target counts from the folder of the link itself. From config/veltrane,
  // ../../dotfiles/link.ini leads to the second link, and real/veltrane.ini then starts at
  // dotfiles.
  fs::create_symlink("real/veltrane.ini", dotfiles / "link.ini");
  fs::create_symlink("../../dotfiles/link.ini", config.file());
  // This mode, 0644, differs from the 0600 that a new store file gets, so the check below shows
  // that the replacement takes over the mode of the old file.
  fs::permissions(dotfiles / "real" / "veltrane.ini",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  load_settings();
  EXPECT_EQ(saver_settings.lines_cnt, 12);
  saver_settings.lines_cnt = 13;
  ASSERT_TRUE(save_settings());
  // Renaming a new file over registry.ini would put a plain file in place of the link and leave
  // the real one unchanged. The links have to be followed before anything is replaced.
  EXPECT_TRUE(fs::is_symlink(config.file()));
  EXPECT_TRUE(fs::is_symlink(dotfiles / "link.ini"));
  const std::string text = slurp(dotfiles / "real" / "veltrane.ini");
  EXPECT_TRUE(text.starts_with(ours("; mine\n[{key}]\nlines_cnt=13\n"))) << text;
  EXPECT_EQ(fs::status(dotfiles / "real" / "veltrane.ini").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read)
      << "the mode is kept";
  // Neither the target's folder nor the link's folder may keep a temporary file.
  EXPECT_EQ(folder_entries(dotfiles / "real"), std::vector<std::string>{"veltrane.ini"});
  EXPECT_EQ(folder_entries(config.file().parent_path()), std::vector<std::string>{"registry.ini"});

  // A link whose target does not exist yet makes the target.
  fs::remove(dotfiles / "real" / "veltrane.ini");
  // Both links are still there but now lead to nothing. The save has to create the final target,
  // not replace the first link.
  ASSERT_TRUE(save_settings());
  EXPECT_TRUE(fs::is_symlink(config.file()));
  EXPECT_NE(slurp(dotfiles / "real" / "veltrane.ini").find("lines_cnt=13\n"), std::string::npos);
}

TEST_F(IniSettingsTest, AFailedSaveNamesTheFileAndTheReasonAndLeavesTheFile) {
  saver_settings = other_record();
  ASSERT_TRUE(save_settings());
  const std::string before = slurp(config.file());
  saver_settings = default_settings();
  // The read-only row needs a check by the store itself: replacing a file by a rename asks for
  // write permission on the folder, not on the file. The second row makes the write of the new
  // contents fail.
  const struct {
    const char* label;
    std::function<void()> arrange, undo;
    const char* reason;
  } cases[] = {
      {"read-only file", [&] { fs::permissions(config.file(), fs::perms::owner_read); },
       [&] { fs::permissions(config.file(), fs::perms::owner_read | fs::perms::owner_write); }, "read-only"},
      {"file too large",
       [&] {
         rlimit small{before.size(), RLIM_INFINITY};
         std::signal(SIGXFSZ, SIG_IGN);
         ::setrlimit(RLIMIT_FSIZE, &small);
       },
       [&] {
         rlimit big{RLIM_INFINITY, RLIM_INFINITY};
         ::setrlimit(RLIMIT_FSIZE, &big);
         std::signal(SIGXFSZ, SIG_DFL);
       },
       "File too large"},
  };
  for (const auto& c : cases) {
    c.arrange();
    saver_settings.lines_background = 0x00ABCDEFu;  // longer than before, so the file must grow
    std::string why;
    const bool saved = save_settings(&why);
    // Undone before any check, so a failed expectation cannot leave the limit or the file mode
    // behind, and the file can be read again.
    c.undo();
    EXPECT_FALSE(saved) << c.label;
    EXPECT_NE(why.find(config.file().string()), std::string::npos) << c.label << ": " << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.label << ": " << why;
    EXPECT_EQ(slurp(config.file()), before) << c.label;
    EXPECT_EQ(folder_entries(config.file().parent_path()), std::vector<std::string>{"registry.ini"}) << c.label;
  }
}

TEST_F(IniSettingsTest, TemporaryFilesOfCrashedSavesAreRemovedAndALiveOneIsKept) {
  ASSERT_TRUE(save_settings());
  const fs::path folder = config.file().parent_path();
  // A temporary name is .registry.ini. followed by six characters. longer1 has seven and so is
  // left alone, while live01 fits the pattern and is kept for its lock alone.
  spit(folder / ".registry.ini.Ab12Cd", "stale");
  spit(folder / ".registry.ini.ZZZZZZ", "stale");
  spit(folder / ".registry.ini.live01", "being written");
  spit(folder / ".registry.ini.longer1", "not one of ours");
  spit(folder / "notes.txt", "the user's");
  const int live = ::open((folder / ".registry.ini.live01").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  // An flock lock belongs to the open file, not to the process, so the save below meets it as a
  // foreign lock although it runs in this same process. The descriptor stays open until the save
  // is done.
  ASSERT_EQ(::flock(live, LOCK_EX), 0);  // as a saver in another process holds it while it writes
  saver_settings.lines_cnt = 3;
  ASSERT_TRUE(save_settings());
  ::close(live);
  EXPECT_EQ(folder_entries(folder),
            (std::vector<std::string>{".registry.ini.live01", ".registry.ini.longer1", "notes.txt", "registry.ini"}));
}

// A saver killed at random moments of saving: the store always holds one whole record,
// and no temporary file outlives the next save.
TEST_F(IniSettingsTest, KilledWhileSavingTheStoreIsAllOldOrAllNew) {
  const SaverSettings a = default_settings(), b = other_record();
  saver_settings = a;
  ASSERT_TRUE(save_settings());
  // The fixed seed gives the same delays in every run. Where in a save the kill lands still
  // depends on the scheduling.
  std::mt19937 random(12345);
  int seen_a = 0, seen_b = 0, left_behind = 0;
  const fs::path folder = config.file().parent_path();
  for (int trial = 0; trial < 200; ++trial) {
    const pid_t child = ::fork();
    if (child == 0) {
      // The child saves the two records in turn without end, so it never gets back into the test
      // code and leaves only by the kill.
      for (bool flip = false;; flip = !flip) {
        saver_settings = flip ? a : b;
        save_settings();
      }
    }
    ::usleep(std::uniform_int_distribution<unsigned>(0, 4000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting comes before loading: once the child is reaped it can no longer write, and the locks
    // it held on its temporary files are gone, so the next save can remove them.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Wiped, so that nothing kept from the last trial can pass for a loaded value.
    saver_settings = SaverSettings{};
    backend().use_store(&store);
    load_settings();
    const bool is_a = saver_settings == a, is_b = saver_settings == b;
    // The old and the new record are both right, as the kill may come before or after the
    // replacement. A file with values from both would equal neither.
    ASSERT_TRUE(is_a || is_b) << "trial " << trial << " left a mix:\n" << slurp(config.file());
    seen_a += is_a;
    seen_b += is_b;
    // Everything in the folder besides registry.ini is a temporary file of the killed child, hence
    // the minus one.
    left_behind += static_cast<int>(folder_entries(folder).size() - 1);
    // The next save removes what the killed one left.
    saver_settings = a;
    ASSERT_TRUE(save_settings());
    ASSERT_EQ(folder_entries(folder), std::vector<std::string>{"registry.ini"}) << "trial " << trial;
  }
  // The counts are printed, not checked, because they depend on timing and differ from run to run.
  std::printf("kills: %d found the old record, %d the new, %d left a temporary file\n", seen_a, seen_b, left_behind);
}

}  // namespace
