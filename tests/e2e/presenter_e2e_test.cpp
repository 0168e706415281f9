// The rain windows' pixels on screen are exactly their surfaces' after hundreds of frames
// of damaged rectangles, on each way of presenting: from a shared-memory segment, with a
// server that lacks the extension, and with the plain path forced; on the lean backend of
// the `veltrane` command and on the Qt backend of the program with dialogs. The program stops
// itself after a set number of passes and leaves its surface in a file (a test hook of
// the Qt backend); the screenshot is compared with it pixel by pixel.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

#include "x_harness.h"

namespace {

using e2e::Clock;
using e2e::milliseconds;

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kHostX = 150, kHostY = 100, kHostW = 400, kHostH = 300;
constexpr int kPasses = 400;  // past the first hundred frames, when only one column runs
constexpr auto kStopTimeout = milliseconds(60000);

enum class Path { shared_memory, server_without_extension, plain_forced };
enum class Where { full_screen, preview };

enum class Program { lean, with_dialogs };

struct Case {
  Path path;
  Where where;
  const char* name;
  Program program = Program::lean;
};

const Case kCases[] = {
    {Path::shared_memory, Where::full_screen, "SharedMemoryFullScreen"},
    {Path::shared_memory, Where::preview, "SharedMemoryPreview"},
    {Path::server_without_extension, Where::full_screen, "ServerWithoutExtensionFullScreen"},
    {Path::server_without_extension, Where::preview, "ServerWithoutExtensionPreview"},
    {Path::plain_forced, Where::full_screen, "PlainForcedFullScreen"},
    {Path::plain_forced, Where::preview, "PlainForcedPreview"},
    {Path::shared_memory, Where::full_screen, "SharedMemoryFullScreenOnQt", Program::with_dialogs},
    {Path::shared_memory, Where::preview, "SharedMemoryPreviewOnQt", Program::with_dialogs},
    {Path::server_without_extension, Where::full_screen, "ServerWithoutExtensionFullScreenOnQt", Program::with_dialogs},
    {Path::server_without_extension, Where::preview, "ServerWithoutExtensionPreviewOnQt", Program::with_dialogs},
    {Path::plain_forced, Where::full_screen, "PlainForcedFullScreenOnQt", Program::with_dialogs},
    {Path::plain_forced, Where::preview, "PlainForcedPreviewOnQt", Program::with_dialogs},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }  // stable test names

char process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// Shared-memory mappings of the process exactly `bytes` long (rounded up to pages).
int shared_mappings_of(pid_t pid, std::size_t bytes) {
  const std::size_t page = 4096, want = (bytes + page - 1) / page * page;
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  int found = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find("/SYSV") == std::string::npos) continue;
    unsigned long long from = 0, to = 0;
    char dash = 0;
    std::istringstream fields(line);
    fields >> std::hex >> from >> dash >> to;
    if (to - from == want) ++found;
  }
  return found;
}

e2e::Pixels read_snapshot(const std::filesystem::path& file) {
  e2e::Pixels p;
  std::ifstream in(file, std::ios::binary);
  std::int32_t size[2] = {0, 0};
  if (!in.read(reinterpret_cast<char*>(size), sizeof size) || size[0] <= 0 || size[1] <= 0) return p;
  p.rgb.resize(static_cast<std::size_t>(size[0]) * static_cast<std::size_t>(size[1]));
  if (!in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size() * 4))) return {};
  p.width = size[0];
  p.height = size[1];
  return p;
}

class Presenting : public ::testing::TestWithParam<Case> {
 protected:
  e2e::XServer x_;
  e2e::Sandbox box_;
  e2e::Child program_;
};

TEST_P(Presenting, TheScreenShowsTheSurfaceExactly) {
  const Case& c = GetParam();
  const std::string missing = e2e::missing_tools({"Xvfb", "xdotool"});
  if (!missing.empty()) GTEST_SKIP() << "missing: " << missing;
  std::vector<std::string> server_args;
  if (c.path == Path::server_without_extension) server_args = {"-extension", "MIT-SHM"};
  ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight, server_args));
  ASSERT_EQ(e2e::run({"xdotool", "mousemove", "600", "400"}, x_.env(), milliseconds(10000)), 0);

  unsigned long host = 0;
  const std::string program = (c.program == Program::lean ? e2e::program() : e2e::dialogs_program()).string();
  std::vector<std::string> argv{program, "/S"};
  if (c.where == Where::preview) {
    host = x_.create_window(kHostX, kHostY, kHostW, kHostH, 0xFFFFFF, false);
    ASSERT_NE(host, 0u);
    argv = {program, "/p", std::to_string(host)};
  }
  const auto snapshot = box_.root() / "surface.raw";
  std::vector<std::string> env = box_.env(x_);
  env.push_back("VELTRANE_QT_SNAPSHOT=" + snapshot.string());
  env.push_back("VELTRANE_QT_SNAPSHOT_AFTER=" + std::to_string(kPasses));
  if (c.path == Path::plain_forced) env.push_back("VELTRANE_X11_NO_SHM=1");
  ASSERT_TRUE(program_.spawn(argv, env, box_.root() / "program.log"));

  ASSERT_TRUE(e2e::wait_until([&] { return process_state(program_.pid()) == 'T'; }, kStopTimeout))
      << "the program did not stop after " << kPasses << " passes";
  const e2e::Pixels surface = read_snapshot(snapshot);
  const int ox = c.where == Where::preview ? kHostX : 0, oy = c.where == Where::preview ? kHostY : 0;
  const int w = c.where == Where::preview ? kHostW : kWidth, h = c.where == Where::preview ? kHostH : kHeight;
  ASSERT_EQ(surface.width, w);
  ASSERT_EQ(surface.height, h);
  // Which way the pixels went: the surface lives in a segment only on the shared-memory path.
  EXPECT_EQ(shared_mappings_of(program_.pid(), static_cast<std::size_t>(w) * h * 4),
            c.path == Path::shared_memory ? 1 : 0);

  const e2e::Pixels screen = x_.screenshot(ox, oy, w, h);
  ASSERT_EQ(screen.rgb.size(), surface.rgb.size());
  std::size_t differ = 0, lit = 0;
  int first_x = -1, first_y = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (surface.at(x, y) != 0) ++lit;
      if (screen.at(x, y) == (surface.at(x, y) & 0xFFFFFFu)) continue;
      if (differ++ == 0) {
        first_x = x;
        first_y = y;
      }
    }
  if (differ) {
    const auto dir = std::filesystem::current_path() / "e2e-screenshots";
    std::filesystem::create_directories(dir);
    x_.save_png(screen, dir / (std::string(c.name) + "-screen.png"));
    x_.save_png(surface, dir / (std::string(c.name) + "-surface.png"));
  }
  EXPECT_EQ(differ, 0u) << "first at " << first_x << "," << first_y;
  EXPECT_GT(lit, 0u) << "no glyph drawn: nothing was compared";

  ::kill(program_.pid(), SIGCONT);
  if (c.where == Where::preview) x_.destroy_window(host);
  else ASSERT_EQ(e2e::run({"xdotool", "key", "x"}, x_.env(), milliseconds(10000)), 0);
  const auto status = program_.wait_exit(milliseconds(5000));
  ASSERT_TRUE(status) << "still running after its end";
  EXPECT_EQ(*status, 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, Presenting, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
