// The program's windows carry its icon for the window manager and the task bar: the
// _NET_WM_ICON property of the saver window holds the program icon at each embedded size.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "res/program_icon.h"
#include "x_harness.h"
#include "tests/support/expected_facts.h"

namespace {

using e2e::milliseconds;

// The icon images of _NET_WM_ICON as xprop prints them in decimal: width, height, then
// width x height ARGB pixels, image after image.
std::map<int, std::vector<std::uint32_t>> icon_images(const std::string& xprop_output) {
  std::map<int, std::vector<std::uint32_t>> images;
  const auto eq = xprop_output.find('=');
  if (eq == std::string::npos) return images;
  std::string list = xprop_output.substr(eq + 1);
  for (char& c : list)
    if (c == ',') c = ' ';
  std::istringstream in(list);
  std::vector<unsigned long> values;
  for (unsigned long v; in >> v;) values.push_back(v);
  for (std::size_t i = 0; i + 2 <= values.size();) {
    const auto w = values[i], h = values[i + 1];
    if (w != h || w == 0 || i + 2 + w * h > values.size()) break;
    images[static_cast<int>(w)].assign(values.begin() + static_cast<std::ptrdiff_t>(i + 2),
                                       values.begin() + static_cast<std::ptrdiff_t>(i + 2 + w * h));
    i += 2 + w * h;
  }
  return images;
}

TEST(WindowIcon, SaverWindowCarriesTheProgramIconAtEachSize) {
  const std::string missing = e2e::missing_tools({"Xvfb", "xprop"});
  if (!missing.empty()) GTEST_SKIP() << "missing: " << missing;
  e2e::XServer x;
  e2e::Sandbox box;
  ASSERT_TRUE(x.start_xvfb(640, 480));
  e2e::Child program;
  ASSERT_TRUE(program.spawn({e2e::program().string(), "/S"}, box.env(x), box.root() / "program.log"));

  std::map<int, std::vector<std::uint32_t>> images;
  const bool found = e2e::wait_until(
      [&] {
        const auto windows = x.find_windows(expected::window_title);
        if (windows.empty()) return false;
        std::string out;
        const int rc = e2e::run({"xprop", "-id", std::to_string(windows[0]), "-notype", "32c", "_NET_WM_ICON"}, x.env(),
                                milliseconds(10000), &out);
        images = rc == 0 ? icon_images(out) : decltype(images){};
        return !images.empty();
      },
      milliseconds(20000));
  ASSERT_TRUE(found) << "no _NET_WM_ICON on the saver window";

  // The theme sizes up to 64 are embedded; each image is the drawing, opaque.
  for (const int size : res::kThemeIconSizes) {
    if (size > 64) continue;
    SCOPED_TRACE(size);
    ASSERT_TRUE(images.count(size));
    const auto& argb = images[size];
    int mismatches = 0;
    for (int y = 0; y < size; ++y)
      for (int x0 = 0; x0 < size; ++x0) {
        const std::uint32_t want = 0xFF000000u | res::program_icon_pixel(size, x0, y);
        mismatches +=
            argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x0)] != want
                ? 1
                : 0;
      }
    EXPECT_EQ(mismatches, 0);
  }
  EXPECT_TRUE(program.running());
  program.stop();
}

}  // namespace
