// The layers as the source tree's #include lines draw them: every folder of the program, the
// framework and the platform includes only the folders its layer may use, so no two folders
// depend on each other. Tests, tools, benchmarks and fuzzers look at every layer and are
// not checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folder -> the folders it may include (itself always). Written from the intended layering:
// program (app > dialog > rain > glyphs > settings > run > res, its resources and their ids,
// which the layers above run use too) > framework >
// platform (the interface beside backend.h) > platform/store > one backend.
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"app", {"dialog", "rain", "glyphs", "settings", "run", "res", "framework"}},
    {"dialog", {"rain", "glyphs", "settings", "run", "res", "framework"}},
    {"rain", {"glyphs", "settings", "run", "res", "framework"}},
    {"glyphs", {"settings", "run", "res", "framework"}},
    {"settings", {"run", "framework"}},
    {"run", {"res", "framework"}},
    {"res", {"framework"}},
    {"framework", {"platform"}},
    {"platform", {}},
    {"platform/store", {"platform"}},
    {"platform/headless", {"platform", "platform/store"}},
    {"platform/posix", {"platform"}},
    {"platform/x11", {"platform", "platform/posix"}},
    {"platform/qt", {"platform", "platform/store", "platform/posix", "platform/x11"}},
    {"platform/wayland", {"platform", "platform/store", "platform/posix"}},
    {"platform/win32", {"platform", "platform/store"}},
    {"platform/xlib", {"platform", "platform/store", "platform/posix", "platform/x11"}},
    {"platform/lean", {"platform", "platform/xlib", "platform/wayland"}},
};

// Files that join layers by design: the Linux program's entry puts the program on its backend.
const std::map<std::string, std::set<std::string>> kEntries = {
    {"app/main.cpp", {"platform", "platform/posix"}},
};

const std::set<std::string> kUnchecked = {"tests", "tools", "bench",     "fuzz",
                                          "build", "cmake", "installer", "packaging"};

// "platform/qt/x.h" -> "platform/qt", "platform/backend.h" -> "platform", "rain/x.h" -> "rain".
std::string folder_of(const std::string& path) {
  const auto first = path.find('/');
  if (first == std::string::npos) return "";
  std::string top = path.substr(0, first);
  if (top != "platform") return top;
  const auto second = path.find('/', first + 1);
  return second == std::string::npos ? top : path.substr(0, second);
}

// The header of a line `#include "header"` (blanks allowed around the #), else "".
std::string quoted_include(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return "";
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return "";
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || line[i] != '"') return "";
  const std::size_t end = line.find('"', i + 1);
  return end == std::string::npos ? "" : line.substr(i + 1, end - i - 1);
}

struct Include {
  std::string file;
  int line;
  std::string header;
};

std::vector<Include> includes_of_tree() {
  const fs::path root(VELTRANE_SOURCE_DIR);
  std::vector<Include> found;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), root).generic_string();
    if (it->is_directory()) {
      if (kUnchecked.count(relative) || relative.front() == '.') it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (ext != ".h" && ext != ".cpp" && ext != ".in") continue;
    std::ifstream in(it->path());
    std::string text;
    for (int n = 1; std::getline(in, text); ++n)
      if (const std::string header = quoted_include(text); !header.empty()) found.push_back({relative, n, header});
  }
  return found;
}

TEST(LayerIncludes, EveryFolderIncludesOnlyTheLayersBelowIt) {
  const std::vector<Include> includes = includes_of_tree();
  std::set<std::string> folders_seen;
  for (const Include& inc : includes) {
    const std::string from = folder_of(inc.file), to = folder_of(inc.header);
    folders_seen.insert(from);
    const auto rules = kAllowed.find(from);
    ASSERT_NE(rules, kAllowed.end()) << inc.file << ": a folder without include rules; add it to the table";
    if (to.empty() || to == from || rules->second.count(to)) continue;
    const auto entry = kEntries.find(inc.file);
    if (entry != kEntries.end() && entry->second.count(to)) continue;
    ADD_FAILURE() << inc.file << ":" << inc.line << " includes " << inc.header << ", but " << from
                  << " may not include " << to;
  }
  // The walk found the tree: a check over no files would pass whatever the includes were.
  for (const char* folder : {"app", "rain", "framework", "platform", "platform/headless"})
    EXPECT_TRUE(folders_seen.count(folder)) << folder;
}

TEST(LayerIncludes, TheRulesAllowNoCycle) {
  // Depth-first over the allowed edges: a path back to its start would let two folders
  // depend on each other.
  std::map<std::string, int> state;  // 0 unvisited, 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& f) {
    state[f] = 1;
    path.push_back(f);
    for (const std::string& to : kAllowed.at(f)) {
      if (state[to] == 1) {
        std::string cycle;
        for (const std::string& p : path) cycle += p + " > ";
        ADD_FAILURE() << "cycle: " << cycle << to;
      } else if (state[to] == 0) {
        visit(to);
      }
    }
    path.pop_back();
    state[f] = 2;
  };
  for (const auto& [folder, allowed] : kAllowed) {
    for (const std::string& to : allowed) EXPECT_TRUE(kAllowed.count(to)) << folder << " > " << to;
    if (state[folder] == 0) visit(folder);
  }
  // No backend is allowed anywhere above the platform.
  for (const char* backend :
       {"platform/headless", "platform/qt", "platform/win32", "platform/store", "platform/posix", "platform/x11"})
    for (const char* above : {"app", "dialog", "rain", "glyphs", "settings", "run", "res", "framework"})
      EXPECT_FALSE(kAllowed.at(above).count(backend)) << above << " > " << backend;
}

}  // namespace
