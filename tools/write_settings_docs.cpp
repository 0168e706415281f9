// Writes the settings' documentation from the settings table, for the build:
//   veltrane-settings-docs xml OUT                the XScreenSaver description
//   veltrane-settings-docs man TEMPLATE OUT       the manual page, its lists filled in
//   veltrane-settings-docs check-readme README    fails when the README's table differs
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/settings_docs.h"

namespace {

// Copies the file's bytes unchanged into `text`. The result is the state of `in`, which a failed
// open sets; an empty file sets only the state of `all`, so it still counts as read, with empty
// text.
bool read_file(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return static_cast<bool>(in);
}

bool write_file(const char* path, const std::string& text) {
  // Truncation happens on opening, so a write that fails later has already lost the old contents.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so the state returned below also covers a write that fails only
  // then.
  out.close();
  return static_cast<bool>(out);
}

// Returns status 1 so that a caller can report and leave in one statement; status 2 is kept for a
// wrong command line.
int fail(const std::string& why) {
  std::cerr << "veltrane-settings-docs: " << why << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "xml" && argc == 3) {
    return write_file(argv[2], settings_docs::xscreensaver_description())
               ? 0
               : fail(std::string("cannot write ") + argv[2]);
  }
  if (what == "man" && argc == 4) {
    std::string page_template;
    if (!read_file(argv[2], page_template)) return fail(std::string("cannot read ") + argv[2]);
    const std::string page = settings_docs::manual_page(page_template);
    // Tested before the output is opened, so a template without its markers leaves an existing
    // page untouched.
    if (page.empty()) return fail(std::string(argv[2]) + " lacks a settings marker line");
    return write_file(argv[3], page) ? 0 : fail(std::string("cannot write ") + argv[3]);
  }
  if (what == "check-readme" && argc == 3) {
    std::string readme;
    if (!read_file(argv[2], readme)) return fail(std::string("cannot read ") + argv[2]);
    const auto differences = settings_docs::readme_differences(readme);
    for (const std::string& d : differences) std::cerr << argv[2] << ": " << d << "\n";
    return differences.empty() ? 0 : 1;
  }
  std::cerr << "usage: veltrane-settings-docs xml OUT | man TEMPLATE OUT | check-readme README\n";
  return 2;
}
