// What a test and the programs it starts run in: nothing of the caller's session (display,
// runtime folder, D-Bus) reaches them, and the leak suppressions name only libraries.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "x_harness.h"

namespace {

namespace fs = std::filesystem;
using e2e::milliseconds;
using Env = std::map<std::string, std::string>;

// An unset variable gives nullopt and one set to nothing gives an empty string; the checks below
// depend on telling the two apart.
std::optional<std::string> value_in(const Env& env, const std::string& name) {
  const auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

Env process_env() {
  Env env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // Only the first '=' splits an entry, so "LSAN_OPTIONS=suppressions=/x" gives the value
    // "suppressions=/x". An entry with no '=' is kept whole as a name with an empty value.
    const auto eq = entry.find('=');
    env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
  }
  return env;
}

// Entries separated by NUL, as `env -0` and /proc/PID/environ give them.
Env parse_env(const std::string& text) {
  Env env;
  std::size_t start = 0;
  // For "A=1\0B=2\0" the entries end at 3 and 7, so start goes 0, 4, 8 and the loop stops at the
  // size: the closing NUL adds no empty entry. A last entry without its NUL runs to the end of the
  // text.
  while (start < text.size()) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(start, end - start);
    const auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    start = end + 1;
  }
  return env;
}

// What a child started by the harness with `given` finds in its environment.
Env child_env(const std::vector<std::string>& given) {
  std::string out;
  // A failed run is recorded but does not stop the test; with no output the map comes back empty,
  // which the caller has to check for.
  EXPECT_EQ(e2e::run({"env", "-0"}, given, milliseconds(10000), &out), 0);
  return parse_env(out);
}

// Whether anything accepts a connection on a D-Bus unix:path= address; libdbus would use it.
bool bus_reachable(const std::string& address) {
  const std::string prefix = "unix:path=";
  if (address.rfind(prefix, 0) != 0) return true;  // another kind of address may well be reached
  const std::string path = address.substr(prefix.size());
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // The path must fit together with its closing NUL, which the copy below includes.
  if (path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return connected;
}

// A folder only its owner (this user) may enter, as a runtime folder must be.
bool private_folder(const std::string& path) {
  struct stat st {};
  // The mode must be exactly 0700: 0755 is refused for letting others in, and 0600 because its
  // owner could not enter.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 0777) == 0700;
}

bool inside(const std::string& path, const fs::path& root) {
  // Both sides are resolved first, so a symlink on the way to either makes no difference, and the
  // path need not exist yet. Against a root /b, "/b/home" gives "home" and passes, while "/b2"
  // gives "../b2" and fails, though a plain comparison of prefixes would take it. The root itself
  // gives "." and counts as inside.
  const auto rel = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(root));
  return !rel.empty() && *rel.begin() != "..";
}

// ---- the test's own process, as CTest starts it ----

enum class Want { Unset, InBuildTree, PrivateInBuildTree, UnreachableBus, Equals };

struct ProcessCase {
  const char* name;
  Want want;
  // Read only for Want::Equals; the default lets the other rows leave it out.
  std::string value = {};
};

TEST(HermeticEnvironment, CTestGivesEveryTestItsOwnSessionOfNothing) {
  const ProcessCase cases[] = {
      {"DISPLAY", Want::Unset},
      {"WAYLAND_DISPLAY", Want::Unset},
      {"XAUTHORITY", Want::Unset},
      {"HOME", Want::InBuildTree},
      {"XDG_CONFIG_HOME", Want::InBuildTree},
      {"XDG_CACHE_HOME", Want::InBuildTree},
      {"XDG_DATA_HOME", Want::InBuildTree},
      {"XDG_STATE_HOME", Want::InBuildTree},
      {"XDG_RUNTIME_DIR", Want::PrivateInBuildTree},
      {"DBUS_SESSION_BUS_ADDRESS", Want::UnreachableBus},
      {"DBUS_SYSTEM_BUS_ADDRESS", Want::UnreachableBus},
      {"LC_ALL", Want::Equals, "C.UTF-8"},
      {"LSAN_OPTIONS", Want::Equals, "suppressions=" VELTRANE_SOURCE_DIR "/tests/lsan.supp"},
  };
  const Env env = process_env();
  for (const ProcessCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto value = value_in(env, c.name);
    // Settled before the assertion below, which demands a value. The message may dereference value
    // because it is evaluated only on failure, when there is one.
    if (c.want == Want::Unset) {
      EXPECT_FALSE(value) << *value;
      continue;
    }
    ASSERT_TRUE(value) << "not set: run this test through ctest";
    switch (c.want) {
      case Want::InBuildTree: EXPECT_TRUE(inside(*value, VELTRANE_BINARY_DIR)) << *value; break;
      case Want::PrivateInBuildTree:
        EXPECT_TRUE(inside(*value, VELTRANE_BINARY_DIR)) << *value;
        EXPECT_TRUE(private_folder(*value)) << *value;
        break;
      case Want::UnreachableBus: EXPECT_FALSE(bus_reachable(*value)) << *value; break;
      case Want::Equals: EXPECT_EQ(*value, c.value); break;
      case Want::Unset: break;
    }
  }
  // The table compares LSAN_OPTIONS as text only; this checks that the file it points to exists.
  EXPECT_TRUE(fs::is_regular_file(VELTRANE_SOURCE_DIR "/tests/lsan.supp"));
}

// ---- the children a test starts ----

// This process as a caller's desktop session would leave it: a display, an X authority, a
// Wayland display, a runtime folder, a session bus that answers and leak options of its own.
// Put back afterwards.
class CallersSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the first assertion, because TearDown runs even when SetUp fails. Only the
    // names in this list are put back, so a variable added to the session below must be among
    // them.
    std::vector<std::string> names = e2e::uninherited_names();
    names.push_back("LSAN_OPTIONS");
    for (const auto& name : names) {
      const char* old = std::getenv(name.c_str());
      // The text is copied, since a later setenv may invalidate what getenv returned. nullopt
      // records that the name was not set, so TearDown removes it rather than leaving it empty.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    std::string pattern = (fs::temp_directory_path() / "veltrane-caller-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in place, so root_ is taken from pattern only
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directory(root_ / "runtime");
    // Private like a real runtime folder, so a child that inherited it would pass private_folder;
    // only the comparison with this path in the test tells it apart.
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
    // A listening socket: a child that inherited this address would find a bus.
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string path = (root_ / "bus").string();
    ASSERT_LT(path.size(), sizeof a.sun_path);
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(listener_, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener_, 4), 0);
    caller_bus_ = "unix:path=" + path;
    // Shows that bus_reachable can say yes, without which its "no" elsewhere would prove little.
    // The kernel completes the connection from the listen queue, so nothing has to call accept.
    ASSERT_TRUE(bus_reachable(caller_bus_));
    const std::pair<const char*, std::string> session[] = {
        {"DISPLAY", ":97"},
        {"XAUTHORITY", (root_ / "Xauthority").string()},
        {"WAYLAND_DISPLAY", "wayland-7"},
        {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
        {"DBUS_SESSION_BUS_ADDRESS", caller_bus_},
        {"DBUS_SYSTEM_BUS_ADDRESS", caller_bus_},
        {"DBUS_STARTER_ADDRESS", caller_bus_},
        {"DBUS_STARTER_BUS_TYPE", "session"},
        {"LSAN_OPTIONS", "suppressions=" + (root_ / "callers.supp").string()},
    };
    for (const auto& [name, value] : session) ::setenv(name, value.c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    if (listener_ >= 0) ::close(listener_);
    // With an error code, a folder that cannot be removed does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path root_;
  std::string caller_bus_;
  int listener_ = -1;
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(CallersSession, NoChildTakesTheCallersDisplayRuntimeFolderOrBus) {
  if (!e2e::have_tool("Xvfb")) GTEST_SKIP() << "missing: Xvfb";
  e2e::XServer x;
  ASSERT_TRUE(x.start_xvfb(64, 64));
  e2e::Sandbox box;
  // Nothing listens here; the address only has to differ from the caller's and from no_bus() to
  // show which one the child got.
  const std::string own_bus = "unix:path=" + (root_ / "the-tests-own-bus").string();

  struct Case {
    const char* how;
    Env seen;
    std::optional<std::string> display;
    std::optional<std::string> runtime;  // nullopt: none; "" : a private folder not the caller's
    std::string bus;
  };
  std::vector<std::string> with_own_bus = box.env(x);
  e2e::set_env(with_own_bus, "DBUS_SESSION_BUS_ADDRESS", own_bus);
  // The server cannot be replaced by `env -0`, so its environment is read from /proc, which shows
  // what it was started with.
  std::string server_environ = e2e::file_text("/proc/" + std::to_string(x.server_pid()) + "/environ");
  const Case cases[] = {
      {"a tool run with no environment", child_env({}), std::nullopt, std::nullopt, e2e::no_bus()},
      {"an X client", child_env(x.env()), x.display(), "", e2e::no_bus()},
      {"the X server itself", parse_env(server_environ), std::nullopt, "", e2e::no_bus()},
      {"the program in its sandbox", child_env(box.env(x)), x.display(), box.runtime().string(), e2e::no_bus()},
      {"a child given the test's own bus", child_env(with_own_bus), x.display(), box.runtime().string(), own_bus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // An empty map would satisfy every "not set" check below without showing anything.
    ASSERT_FALSE(c.seen.empty()) << "no environment read";
    // An unset variable becomes "(none)" on both sides, so one comparison covers a display that
    // must match and one that must be missing.
    EXPECT_EQ(value_in(c.seen, "DISPLAY").value_or("(none)"), c.display.value_or("(none)"));
    EXPECT_FALSE(value_in(c.seen, "XAUTHORITY"));
    EXPECT_FALSE(value_in(c.seen, "WAYLAND_DISPLAY"));
    EXPECT_FALSE(value_in(c.seen, "DBUS_STARTER_ADDRESS"));
    EXPECT_FALSE(value_in(c.seen, "DBUS_STARTER_BUS_TYPE"));
    const auto runtime = value_in(c.seen, "XDG_RUNTIME_DIR");
    if (!c.runtime) {
      EXPECT_FALSE(runtime) << *runtime;
    } else {
      ASSERT_TRUE(runtime);
      EXPECT_NE(*runtime, (root_ / "runtime").string());
      if (!c.runtime->empty()) {
        EXPECT_EQ(*runtime, *c.runtime);
      }
      EXPECT_TRUE(private_folder(*runtime)) << *runtime;
    }
    EXPECT_EQ(value_in(c.seen, "DBUS_SESSION_BUS_ADDRESS").value_or("(none)"), c.bus);
    // The same for each case: a child given a session bus of its own still gets no system bus.
    EXPECT_EQ(value_in(c.seen, "DBUS_SYSTEM_BUS_ADDRESS").value_or("(none)"), e2e::no_bus());
    EXPECT_EQ(value_in(c.seen, "LSAN_OPTIONS").value_or("(none)"),
              "suppressions=" VELTRANE_SOURCE_DIR "/tests/lsan.supp");
  }
  // The comparisons above show only that children hold this address; this shows that nothing
  // answers at it.
  EXPECT_FALSE(bus_reachable(e2e::no_bus())) << e2e::no_bus();
}

// ---- the leak suppressions ----

// "leak:lib<name>.so", perhaps with a version after it: a shared library by its file name.
bool names_a_library(const std::string& entry) {
  // In "leak:libdbus-1.so.3" the head takes 8 characters, the name "dbus-1" runs up to 14, ".so"
  // up to 17, and ".3" ends the entry at 19. Anything left over at any stage refuses it.
  const std::string head = "leak:lib";
  if (entry.rfind(head, 0) != 0) return false;
  std::size_t i = head.size();
  const auto name_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '+' || c == '-';
  };
  const std::size_t name_start = i;
  while (i < entry.size() && name_char(entry[i]) && entry.compare(i, 3, ".so") != 0) ++i;
  // Refuses an empty name, as in "leak:lib.so", and a name that stops at anything but ".so". For
  // "leak:libQt6" i equals the size, where compare sees an empty rest and does not throw.
  if (i == name_start || entry.compare(i, 3, ".so") != 0) return false;
  for (i += 3; i < entry.size();) {  // .1.2.3
    const bool number_follows = i + 1 < entry.size() && std::isdigit(static_cast<unsigned char>(entry[i + 1]));
    // Each round takes one dot and all the digits after it, so ".6.4" takes two. "libfoo.so."
    // fails for want of a digit and "libfoo.sox" for want of a dot.
    if (entry[i] != '.' || !number_follows) return false;
    for (++i; i < entry.size() && std::isdigit(static_cast<unsigned char>(entry[i])); ++i) {
    }
  }
  return true;
}

TEST(HermeticEnvironment, ALibraryEntryIsToldFromAnythingElse) {
  const std::pair<const char*, bool> cases[] = {
      {"leak:libfontconfig.so", true}, {"leak:libdbus-1.so.3", true}, {"leak:libQt6Core.so.6.4", true},
      {"leak:libQt6", false},          {"leak:veltrane", false},      {"leak:qt_backend.cpp", false},
      {"leak:lib.so", false},          {"leak:libfoo.so.", false},    {"leak:libfoo.so.x", false},
      {"leak:libfoo.sox", false},      {"fun:libfoo.so", false},      {"leak:*", false},
  };
  for (const auto& [entry, library] : cases) EXPECT_EQ(names_a_library(entry), library) << entry;
}

TEST(HermeticEnvironment, EachLeakSuppressionNamesALibraryAndSaysWhy) {
  std::ifstream in(VELTRANE_SOURCE_DIR "/tests/lsan.supp");
  ASSERT_TRUE(in) << "no tests/lsan.supp";
  std::string line;
  bool reason = false, any = false;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    SCOPED_TRACE("line " + std::to_string(number) + ": " + line);
    // Only a truly empty line counts as blank; one holding a space is taken for an entry and
    // fails.
    if (line.empty()) {
      reason = false;  // a reason goes right above its entry
      continue;
    }
    if (line[0] == '#') {
      reason = true;
      continue;
    }
    // An entry does not clear reason, so one comment covers a run of entries until the next empty
    // line.
    any = true;
    EXPECT_TRUE(names_a_library(line)) << "only a library's own leaks may be suppressed";
    EXPECT_TRUE(reason) << "no comment right above says why";
    // A library can carry this name too: "leak:libveltrane.so" would pass names_a_library and is
    // refused here.
    EXPECT_EQ(line.find("veltrane"), std::string::npos);
  }
  EXPECT_TRUE(any) << "the file suppresses nothing";
}

}  // namespace
