// The program where X is not as it usually is: a server that refuses shared memory (a TCP
// display, which the server takes for a remote client), the bare root window as the host,
// standard descriptors closed at the start, a host resized in a storm, a giant host, and
// another client holding the server grabbed. Both X11 backends where a mode runs on both.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "x_harness.h"

// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

namespace {

using e2e::Clock;
using e2e::milliseconds;

constexpr std::uint32_t kHead = 0xD8FFE7;  // the head shade of the default colour
constexpr std::uint32_t kRoot = 0x0000FF;  // the root's colour: anything the rain leaves alone
constexpr auto kStartTimeout = milliseconds(20000);
constexpr auto kEndWithin = milliseconds(3000);
const std::string kRefusalNote = "refuses shared memory";

struct Area {
  int x, y, width, height;
};

enum class Program { lean, with_dialogs };

std::string hex_id(unsigned long id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", id);
  return buf;
}

long count_of(const e2e::Pixels& p, std::uint32_t v) { return std::count(p.rgb.begin(), p.rgb.end(), v); }

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class XSession : public ::testing::Test {
 protected:
  void require(const std::vector<std::string>& tools) {
    const std::string missing = e2e::missing_tools(tools);
    if (!missing.empty()) GTEST_SKIP() << "missing: " << missing;
    if (!std::filesystem::exists(e2e::program())) GTEST_SKIP() << "program not built: " << e2e::program();
  }
  std::vector<std::string> env(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> e = box_.env(x_);
    e.push_back("XSCREENSAVER_WINDOW=");
    for (const std::string& entry : extra)
      e2e::set_env(e, entry.substr(0, entry.find('=')), entry.substr(entry.find('=') + 1));
    return e;
  }
  static std::string path_of(Program p) {
    return (p == Program::lean ? e2e::program() : e2e::dialogs_program()).string();
  }
  void launch(e2e::Child& child, Program p, const std::vector<std::string>& args,
              const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv{path_of(p)};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(child.spawn(argv, env(extra), box_.root() / "program.log"));
  }
  bool heads_in(const Area& a) { return count_of(x_.screenshot(a.x, a.y, a.width, a.height), kHead) > 0; }
  bool wait_for_rain(const Area& a, milliseconds timeout = kStartTimeout) {
    return e2e::wait_until([&] { return heads_in(a); }, timeout);
  }
  std::string log() const { return e2e::file_text(box_.root() / "program.log"); }
  unsigned long root_window() {
    std::string out;
    e2e::run({"xwininfo", "-root"}, x_.env(), milliseconds(5000), &out);
    const auto at = out.find("Window id: ");
    return at == std::string::npos ? 0 : std::strtoul(out.c_str() + at + 11, nullptr, 0);
  }
  // Ends the program by SIGTERM as hosts do, and tells how it went.
  ::testing::AssertionResult ends_by_sigterm(e2e::Child& child) {
    ::kill(child.pid(), SIGTERM);
    const auto status = child.wait_status(kEndWithin);
    if (!status) return ::testing::AssertionFailure() << "still running " << kEndWithin.count() << " ms after SIGTERM";
    if (!WIFSIGNALED(*status) || WTERMSIG(*status) != SIGTERM)
      return ::testing::AssertionFailure() << "ended with status word " << *status << ", not by SIGTERM";
    return ::testing::AssertionSuccess();
  }

  e2e::XServer x_;
  e2e::Sandbox box_;
};

// ---- a server that refuses shared memory ----

enum class Mode { saver, preview, hack, own_window, configuration };

struct RefusalCase {
  const char* name;
  Program program;
  Mode mode;
};

class RefusedSharedMemory : public XSession, public ::testing::WithParamInterface<RefusalCase> {};

// Over TCP the server cannot tell the client's user, so it refuses every segment (BadAccess
// on the attach): the rain must show anyway, by plain puts, and say so once.
TEST_P(RefusedSharedMemory, TheRainShowsWithANote) {
  const RefusalCase& c = GetParam();
  require({"Xvfb", "xwininfo"});
  ASSERT_TRUE(x_.start_xvfb(1024, 600, {"-listen", "tcp"}));
  x_.paint_root(kRoot);
  const std::string tcp_display = "127.0.0.1" + x_.display();
  Area where{0, 0, 1024, 600};
  std::vector<std::string> args;
  unsigned long host = 0;
  switch (c.mode) {
    case Mode::saver: args = {"/S"}; break;
    case Mode::configuration:
      args = {"/C"};
      where = Area{0, 0, 300, 600};  // left of the centred dialog, whose colour swatch shows a head too
      break;
    case Mode::own_window: args = {"--window"}; break;
    case Mode::preview:
    case Mode::hack:
      where = Area{100, 80, 400, 300};
      host = x_.create_window(where.x, where.y, where.width, where.height, 0xFFFFFF, false);
      ASSERT_NE(host, 0u);
      args = c.mode == Mode::preview ? std::vector<std::string>{"/p", std::to_string(host)}
                                     : std::vector<std::string>{"--window-id", hex_id(host)};
      break;
  }
  e2e::Child program;
  launch(program, c.program, args, {"DISPLAY=" + tcp_display});
  EXPECT_TRUE(wait_for_rain(where)) << "no rain on a server that refuses shared memory\n" << log();
  EXPECT_EQ(occurrences(log(), kRefusalNote), 1u) << log();
  program.stop();
}

const RefusalCase kRefusals[] = {
    {"SaverLean", Program::lean, Mode::saver},
    {"SaverWithDialogs", Program::with_dialogs, Mode::saver},
    {"PreviewLean", Program::lean, Mode::preview},
    {"PreviewWithDialogs", Program::with_dialogs, Mode::preview},
    {"HackLean", Program::lean, Mode::hack},
    {"HackWithDialogs", Program::with_dialogs, Mode::hack},
    {"OwnWindowLean", Program::lean, Mode::own_window},
    {"RainBehindTheSettingsDialog", Program::lean, Mode::configuration},
};
INSTANTIATE_TEST_SUITE_P(TcpDisplay, RefusedSharedMemory, ::testing::ValuesIn(kRefusals),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- the bare root window as the host ----

enum class RootForm { root_option, window_id, variable };

struct RootCase {
  const char* name;
  Program program;
  RootForm form;
};

class BareRoot : public XSession, public ::testing::WithParamInterface<RootCase> {};

// The rain fills the whole root, not the size its window was made with.
TEST_P(BareRoot, TheRainFillsTheWholeScreen) {
  const RootCase& c = GetParam();
  require({"Xvfb", "xwininfo"});
  constexpr int kWidth = 1920, kHeight = 1080;
  ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight));
  x_.paint_root(kRoot);
  const unsigned long root = root_window();
  ASSERT_NE(root, 0u);
  std::vector<std::string> args{"--root"}, extra;
  if (c.form == RootForm::window_id) args = {"--window-id", hex_id(root)};
  if (c.form == RootForm::variable) extra = {"XSCREENSAVER_WINDOW=" + hex_id(root)};
  e2e::Child hack;
  launch(hack, c.program, args, extra);
  EXPECT_TRUE(
      e2e::wait_until([&] { return count_of(x_.screenshot(0, 0, kWidth, kHeight), kRoot) == 0; }, kStartTimeout))
      << "part of the root left uncovered\n"
      << log();
  // Glyphs fall outside the top-left quarter too.
  EXPECT_TRUE(wait_for_rain({kWidth / 2, kHeight / 2, kWidth / 2, kHeight / 2})) << log();
  EXPECT_TRUE(ends_by_sigterm(hack)) << log();
}

const RootCase kRoots[] = {
    {"RootOptionLean", Program::lean, RootForm::root_option},
    {"WindowIdLean", Program::lean, RootForm::window_id},
    {"VariableLean", Program::lean, RootForm::variable},
    {"RootOptionWithDialogs", Program::with_dialogs, RootForm::root_option},
    {"WindowIdWithDialogs", Program::with_dialogs, RootForm::window_id},
    {"VariableWithDialogs", Program::with_dialogs, RootForm::variable},
};
INSTANTIATE_TEST_SUITE_P(Hack, BareRoot, ::testing::ValuesIn(kRoots),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- standard descriptors closed at the start ----

struct ClosedCase {
  const char* name;
  std::vector<int> closed;
  Mode mode;
};

class ClosedDescriptors : public XSession, public ::testing::WithParamInterface<ClosedCase> {};

// Where the descriptor points, from /proc.
std::string target_of(pid_t pid, int fd) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error).string();
}

// A closed descriptor would go to the next file or connection opened (the X socket, the lock
// file), and what is written to it there: each is held on /dev/null instead, and the
// program draws and ends as always.
TEST_P(ClosedDescriptors, AreHeldOnDevNull) {
  const ClosedCase& c = GetParam();
  require({"Xvfb", "sh"});
  ASSERT_TRUE(x_.start_xvfb(800, 600));
  Area where{0, 0, 800, 600};
  std::vector<std::string> args{"/S"};
  if (c.mode == Mode::hack) {
    where = Area{50, 50, 400, 300};
    const unsigned long host = x_.create_window(where.x, where.y, where.width, where.height, 0xFFFFFF, false);
    ASSERT_NE(host, 0u);
    args = {"--window-id", hex_id(host)};
  }
  std::string closing;
  for (int fd : c.closed) closing.append(" ").append(std::to_string(fd)).append(">&-");
  std::vector<std::string> argv{"sh", "-c", "exec \"$0\" \"$@\"" + closing, e2e::program().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  e2e::Child program;
  ASSERT_TRUE(program.spawn(argv, env(), box_.root() / "program.log"));
  ASSERT_TRUE(wait_for_rain(where)) << log();
  for (int fd : c.closed) EXPECT_EQ(target_of(program.pid(), fd), "/dev/null") << "descriptor " << fd;
  EXPECT_TRUE(ends_by_sigterm(program));
}

const ClosedCase kClosed[] = {
    {"InputOfAHack", {0}, Mode::hack},     {"OutputOfAHack", {1}, Mode::hack},
    {"ErrorOfAHack", {2}, Mode::hack},     {"AllThreeOfAHack", {0, 1, 2}, Mode::hack},
    {"ErrorOfTheSaver", {2}, Mode::saver}, {"AllThreeOfTheSaver", {0, 1, 2}, Mode::saver},
};
INSTANTIATE_TEST_SUITE_P(AtStart, ClosedDescriptors, ::testing::ValuesIn(kClosed),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- hosts that resize in a storm, giant hosts, a grabbed server ----

// Resident memory of a process in kB, from /proc; 0 when it has gone.
long resident_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

// A client of the test's own beside the harness's, to resize hosts and grab the server.
class OtherClient {
 public:
  explicit OtherClient(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
  ~OtherClient() {
    if (d_) XCloseDisplay(d_);
  }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;
  bool ok() const { return d_ != nullptr; }
  // `count` sizes one after the other as fast as they go, then the window's own size again.
  void resize_storm(unsigned long w, int count, int width, int height) {
    for (int i = 0; i < count; ++i)
      XResizeWindow(d_, w, static_cast<unsigned>(100 + (i * 37) % (width - 100)),
                    static_cast<unsigned>(100 + (i * 53) % (height - 100)));
    XResizeWindow(d_, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(d_, False);
  }
  void grab() {
    XGrabServer(d_);
    XSync(d_, False);
  }
  void ungrab() {
    XUngrabServer(d_);
    XSync(d_, False);
  }

 private:
  Display* d_;
};

struct HostCase {
  const char* name;
  Program program;
};
const HostCase kHostPrograms[] = {{"Lean", Program::lean}, {"WithDialogs", Program::with_dialogs}};

class ResizeStorm : public XSession, public ::testing::WithParamInterface<HostCase> {};

// Only the latest size counts, once a pass: right after the storm the rain moves again, and
// what the intermediate sizes took is given back.
TEST_P(ResizeStorm, LeavesNoBacklogAndNoMemory) {
  require({"Xvfb"});
  constexpr int kW = 800, kH = 600, kResizes = 20000;
  // Generous for a loaded machine; the script's figure is what the rain takes (well under 1 s).
  constexpr auto kMovesAgainWithin = milliseconds(3000);
  constexpr long kSlackKb = 10L * 1024;
  ASSERT_TRUE(x_.start_xvfb(1024, 768));
  const unsigned long host = x_.create_window(0, 0, kW, kH, 0xFFFFFF, true);
  ASSERT_NE(host, 0u);
  e2e::Child hack;
  launch(hack, GetParam().program, {"--window-id", hex_id(host)});
  ASSERT_TRUE(wait_for_rain({0, 0, kW, kH})) << log();
  ASSERT_TRUE(x_.wait_for_changes(0, 0, kW, kH, 5, kStartTimeout, nullptr)) << log();
  const long before = resident_kb(hack.pid());
  OtherClient other(x_.display());
  ASSERT_TRUE(other.ok());
  other.resize_storm(host, kResizes, kW, kH);
  EXPECT_TRUE(x_.wait_for_changes(0, 0, kW, kH, 3, kMovesAgainWithin, nullptr))
      << "the rain did not move again soon after " << kResizes << " resizes\n"
      << log();
  // The address sanitizer's allocator holds freed memory in its quarantine, so what is
  // resident there says nothing of what the program gives back.
#if !defined(__SANITIZE_ADDRESS__)
  long after = 0;
  EXPECT_TRUE(e2e::wait_until(
      [&] {
        after = resident_kb(hack.pid());
        return after <= before + kSlackKb;
      },
      milliseconds(5000)))
      << "resident memory " << before << " kB before the storm, " << after << " kB after";
#else
  static_cast<void>(before);
  static_cast<void>(kSlackKb);
#endif
  EXPECT_TRUE(ends_by_sigterm(hack)) << log();
}
INSTANTIATE_TEST_SUITE_P(Hack, ResizeStorm, ::testing::ValuesIn(kHostPrograms),
                         [](const auto& test) { return std::string(test.param.name); });

class GiantHost : public XSession, public ::testing::WithParamInterface<HostCase> {};

// Runs the program with its address space bounded where the build allows it, so that a
// giant host that is not clipped fails here instead of taking gigabytes of a shared machine.
std::vector<std::string> bounded(std::vector<std::string> argv) {
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizers reserve terabytes of address space
  if (e2e::have_tool("prlimit")) argv.insert(argv.begin(), {"prlimit", "--as=3000000000", "--"});
#endif
  return argv;
}

// A host window of the largest size X allows: the rain covers what of it is on screen,
// holds the screen's worth of pixels, not the window's, and ends on SIGTERM at once.
TEST_P(GiantHost, IsDrawnAtTheScreensSize) {
  require({"Xvfb"});
  constexpr int kScreenW = 1024, kScreenH = 768, kGiant = 32767;
  constexpr long kResidentBoundKb = 400L * 1024;  // a 32767² window's pixels alone are 4 GB
  ASSERT_TRUE(x_.start_xvfb(kScreenW, kScreenH));
  const unsigned long host = x_.create_window(0, 0, kGiant, kGiant, 0xFFFFFF, true);
  ASSERT_NE(host, 0u);
  e2e::Child hack;
  ASSERT_TRUE(hack.spawn(bounded({path_of(GetParam().program), "--window-id", hex_id(host)}), env(),
                         box_.root() / "program.log"));
  ASSERT_TRUE(wait_for_rain({0, 0, kScreenW, kScreenH})) << log();
  EXPECT_TRUE(e2e::wait_until([&] { return count_of(x_.screenshot(0, 0, kScreenW, kScreenH), 0xFFFFFF) == 0; },
                              milliseconds(5000)))
      << "part of the host on screen left uncovered";
  EXPECT_LT(resident_kb(hack.pid()), kResidentBoundKb);
  EXPECT_TRUE(ends_by_sigterm(hack)) << log();
}
INSTANTIATE_TEST_SUITE_P(Hack, GiantHost, ::testing::ValuesIn(kHostPrograms),
                         [](const auto& test) { return std::string(test.param.name); });

// Shared mappings of the process of at least `bytes` (a segment, a toolkit's backing store).
int shared_copies_of(pid_t pid, std::size_t bytes) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  int found = 0;
  for (std::string line; std::getline(in, line);) {
    unsigned long long from = 0, to = 0;
    char dash = 0;
    std::string perms;
    std::istringstream fields(line);
    fields >> std::hex >> from >> dash >> to >> perms;
    if (perms.size() == 4 && perms[3] == 's' && to - from >= bytes) ++found;
  }
  return found;
}

// The rain in a host's window keeps the window's pixels once, in the segment the server
// reads, not a second time in a toolkit's backing store.
TEST_P(GiantHost, HoldsOneCopyOfItsPixels) {
  require({"Xvfb"});
  constexpr int kW = 1280, kH = 720;
  ASSERT_TRUE(x_.start_xvfb(kW, kH));
  const unsigned long host = x_.create_window(0, 0, kW, kH, 0xFFFFFF, true);
  ASSERT_NE(host, 0u);
  e2e::Child hack;
  launch(hack, GetParam().program, {"--window-id", hex_id(host)});
  ASSERT_TRUE(wait_for_rain({0, 0, kW, kH})) << log();
  ASSERT_TRUE(x_.wait_for_changes(0, 0, kW, kH, 5, kStartTimeout, nullptr)) << log();
  EXPECT_EQ(shared_copies_of(hack.pid(), static_cast<std::size_t>(kW) * kH * 4), 1);
  EXPECT_TRUE(ends_by_sigterm(hack)) << log();
}

class GrabbedServer : public XSession, public ::testing::WithParamInterface<HostCase> {};

// While another client holds the server, every request of the hack waits: SIGTERM ends it all
// the same, long before the grab is let go.
TEST_P(GrabbedServer, SigtermEndsTheHackDuringAnotherClientsGrab) {
  require({"Xvfb"});
  ASSERT_TRUE(x_.start_xvfb(800, 600));
  const unsigned long host = x_.create_window(0, 0, 640, 480, 0xFFFFFF, true);
  ASSERT_NE(host, 0u);
  e2e::Child hack;
  launch(hack, GetParam().program, {"--window-id", hex_id(host)});
  ASSERT_TRUE(wait_for_rain({0, 0, 640, 480})) << log();
  OtherClient other(x_.display());
  ASSERT_TRUE(other.ok());
  other.grab();
  // Held well past ends_by_sigterm's deadline: a hack that waits for the grab fails here.
  ::kill(hack.pid(), SIGTERM);
  const auto status = hack.wait_status(kEndWithin);
  other.ungrab();
  ASSERT_TRUE(status) << "still running " << kEndWithin.count() << " ms after SIGTERM during the grab";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "status word " << *status;
}
INSTANTIATE_TEST_SUITE_P(Hack, GrabbedServer, ::testing::ValuesIn(kHostPrograms),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
