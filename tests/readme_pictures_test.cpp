// The README's pictures in docs/images are what tools/render_pictures.sh makes from this
// source: rendered again into a folder of the test's own, each compares pixel for pixel
// (the GIF picture by picture), and together they stay small enough for a README.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/gif_reader.h"
#include "tests/support/png_reader.h"

namespace {

namespace fs = std::filesystem;

TEST(ReadmePictures, TheCommittedPicturesAreWhatTheScriptRenders) {
  const fs::path source = fs::path(VELTRANE_SOURCE_DIR) / "docs" / "images";
  // The process id keeps test runs at the same time apart; a folder left under a reused id is
  // cleared first.
  const fs::path dir = fs::temp_directory_path() / ("veltrane-pictures-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // HOME points into this empty folder, so settings stored by the user who runs the test cannot
  // change the pictures.
  fs::create_directories(dir / "home");
  const std::string cmd = "HOME='" + (dir / "home").string() +
                          "' '" VELTRANE_SOURCE_DIR "/tools/render_pictures.sh' '" VELTRANE_BINARY_DIR
                          "/veltrane-render' '" +
                          (dir / "images").string() + "' >'" + (dir / "out.txt").string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  // system returns a wait status, not an exit code: WEXITSTATUS has a meaning only once WIFEXITED
  // holds.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;

  std::uintmax_t total = 0;
  for (const char* name : {"rain.png", "rain.gif", "colours.png", "scale2.png"}) {
    SCOPED_TRACE(name);
    const fs::path committed = source / name, made = dir / "images" / name;
    ASSERT_TRUE(fs::exists(committed));
    // Counts the committed files, since the size limit below is about what the source tree
    // carries.
    total += fs::file_size(committed);
    std::vector<Picture> a, b;
    if (fs::path(name).extension() == ".gif") {
      Animation ga, gb;
      std::string error;
      ASSERT_TRUE(read_gif(committed.string(), ga, error)) << error;
      ASSERT_TRUE(read_gif(made.string(), gb, error)) << error;
      // Timing is no part of the pixels, so the delays are compared on their own.
      EXPECT_EQ(ga.delays, gb.delays);
      EXPECT_GT(ga.frames.size(), 50u) << "an animation, not a still";
      a = ga.frames;
      b = gb.frames;
    } else {
      // A PNG becomes a list of one picture, so both formats go through the same loop below.
      a.resize(1);
      b.resize(1);
      ASSERT_TRUE(read_png(committed.string(), a[0]));
      ASSERT_TRUE(read_png(made.string(), b[0]));
    }
    // Fatal, because the loop indexes b by the size of a.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].width, b[i].width);
      EXPECT_EQ(a[i].height, b[i].height);
      // EXPECT_TRUE on the comparison keeps a failure from printing whole pixel vectors.
      EXPECT_TRUE(a[i].pixels == b[i].pixels) << "picture " << i << " differs: run tools/render_pictures.sh";
    }
  }
  // 2u << 20 is 2097152 bytes, 2 MiB for the four files together.
  EXPECT_LT(total, 2u << 20) << "bytes of pictures in docs/images";
  fs::remove_all(dir);
}

}  // namespace
