// What the install tests share: the project installed with prefix /usr into a temporary
// DESTDIR, the files a complete install holds, and small readers for what they contain.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "res/program_icon.h"
#include "x_harness.h"

namespace install_test {

namespace fs = std::filesystem;
using e2e::milliseconds;

// Every file (or link) under the prefix, relative to it. `packaged` names the compressed
// forms Debian wants for the manual page and the changelog.
inline std::set<std::string> expected_files(bool packaged) {
  std::set<std::string> files = {
      "bin/veltrane",
      "libexec/veltrane/veltrane-dialogs",
      "libexec/xscreensaver/veltrane",
      "share/xscreensaver/config/veltrane.xml",
      "share/applications/veltrane.desktop",
      "share/applications/screensavers/veltrane.desktop",
      "share/metainfo/org.example.veltrane.metainfo.xml",
      packaged ? "share/man/man6/veltrane.6.gz" : "share/man/man6/veltrane.6",
      "share/doc/veltrane/copyright",
      packaged ? "share/doc/veltrane/changelog.gz" : "share/doc/veltrane/changelog",
  };
  for (const int size : res::kThemeIconSizes) {
    const std::string n = std::to_string(size);
    files.insert("share/icons/hicolor/" + n + "x" + n + "/apps/veltrane.png");
  }
  return files;
}

// Files and links below `root`, relative to it.
inline std::set<std::string> files_below(const fs::path& root) {
  std::set<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory() || e.is_symlink()) found.insert(e.path().lexically_relative(root).string());
  return found;
}

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The keys of a desktop entry's [Desktop Entry] group.
inline std::map<std::string, std::string> desktop_keys(const fs::path& file) {
  std::map<std::string, std::string> keys;
  std::ifstream in(file);
  bool in_group = false;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in_group = line == "[Desktop Entry]";
      continue;
    }
    const auto eq = line.find('=');
    if (in_group && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

// A command's exit status and everything it wrote.
struct Ran {
  int status = -1;
  std::string output;
};
// A command's output without its trailing newlines and blanks.
inline std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The non-empty lines of a command's output.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

inline Ran run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
  Ran r;
  r.status = e2e::run(argv, env, milliseconds(120000), &r.output);
  return r;
}

// The project installed once for the whole test program.
class InstalledTree {
 public:
  static const InstalledTree& get() {
    static const InstalledTree tree;
    return tree;
  }
  fs::path prefix() const { return box_.root() / "destdir" / "usr"; }
  const Ran& install() const { return install_; }

 private:
  InstalledTree() {
    install_ = run({VELTRANE_CMAKE, "--install", VELTRANE_BINARY_DIR, "--prefix", "/usr"},
                   {"DESTDIR=" + (box_.root() / "destdir").string()});
  }
  e2e::Sandbox box_;
  Ran install_;
};

}  // namespace install_test
