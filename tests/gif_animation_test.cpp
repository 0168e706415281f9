// The GIF writer on hand-made frames: exact colours up to the 256 a frame may hold, the
// changed rectangle alone stored, and a refusal past 256.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/gif_reader.h"
#include "tools/gif_writer.h"

namespace {

namespace fs = std::filesystem;

class GifAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("veltrane-gif-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Writes the frames (each shown for i + 1 hundredths) and reads them back.
  bool round_trip(const std::vector<fw::Surface>& frames, Animation& read, std::string& error) {
    tools::GifAnimation gif;
    if (!gif.open(frames[0].width(), frames[0].height(), error)) return false;
    for (std::size_t i = 0; i < frames.size(); ++i)
      if (!gif.add_frame(frames[i], static_cast<int>(i) + 1, error)) return false;
    const fs::path path = dir / "a.gif";
    if (!gif.finish(std::fopen(path.c_str(), "wb"), path.string(), error)) return false;
    return read_gif(path.string(), read, error);
  }
  static void expect_same(const fw::Surface& s, const Picture& p) {
    ASSERT_EQ(p.width, s.width());
    ASSERT_EQ(p.height, s.height());
    int differ = 0;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x) differ += p.at(x, y) != s.pixel(x, y);
    EXPECT_EQ(differ, 0);
  }
  fs::path dir;
};

// n distinct colours spread over a surface of 32 x 16, any colour channel in play.
fw::Surface coloured(int n, std::uint32_t salt) {
  fw::Surface s(32, 16, 0x102030);
  for (int i = 0; i < n; ++i)
    s.set_pixel(i % 32, i / 32, (static_cast<std::uint32_t>(i) * 0x010305u + salt) & 0xFFFFFFu);
  return s;
}

TEST_F(GifAnimationTest, FramesOfUpTo256ColoursComeBackExactly) {
  // 256 colours: 255 set and the background; then a frame whose changed pixels need every
  // entry, so no room is left for a transparent one; then one that changes a single pixel;
  // then one that changes nothing.
  std::vector<fw::Surface> frames{coloured(255, 0), coloured(255, 0x400000), coloured(255, 0x400000),
                                  coloured(255, 0x400000)};
  frames[2].set_pixel(31, 15, 0xFFFFFF);
  frames[3] = frames[2];
  Animation a;
  std::string error;
  ASSERT_TRUE(round_trip(frames, a, error)) << error;
  ASSERT_EQ(a.frames.size(), frames.size());
  EXPECT_FALSE(a.global_palette) << "each frame its own palette";
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    expect_same(frames[i], a.frames[i]);
    EXPECT_EQ(a.delays[i], static_cast<int>(i) + 1);
  }
}

TEST_F(GifAnimationTest, OnlyTheChangedRectangleIsStored) {
  fw::Surface first(40, 30, 0), second(40, 30, 0);
  second.fill_rect(5, 7, 3, 2, 0x00FF00);
  second.set_pixel(20, 10, 0xFF0000);
  tools::GifAnimation gif;
  std::string error;
  ASSERT_TRUE(gif.open(40, 30, error));
  ASSERT_TRUE(gif.add_frame(first, 2, error));
  ASSERT_TRUE(gif.add_frame(second, 2, error));
  const fs::path path = dir / "b.gif";
  ASSERT_TRUE(gif.finish(std::fopen(path.c_str(), "wb"), path.string(), error)) << error;
  int code = 0;
  GifFileType* read = DGifOpenFileName(path.c_str(), &code);
  ASSERT_TRUE(read);
  ASSERT_EQ(DGifSlurp(read), GIF_OK);
  ASSERT_EQ(read->ImageCount, 2);
  const GifImageDesc& d = read->SavedImages[1].ImageDesc;
  // x 5..20, y 7..10, by hand.
  EXPECT_EQ(d.Left, 5);
  EXPECT_EQ(d.Top, 7);
  EXPECT_EQ(d.Width, 16);
  EXPECT_EQ(d.Height, 4);
  DGifCloseFile(read, &code);
}

TEST_F(GifAnimationTest, AFrameOfMoreThan256ChangedColoursIsRefused) {
  const struct {
    int colours_set;
    bool first;  // the frame is the first, stored whole
  } cases[] = {{256, true}, {300, false}};
  for (const auto& c : cases) {
    tools::GifAnimation gif;
    std::string error;
    ASSERT_TRUE(gif.open(32, 16, error));
    if (!c.first) {
      ASSERT_TRUE(gif.add_frame(fw::Surface(32, 16, 0x102030), 2, error)) << error;
    }
    // The changed rectangle (whole rows: 256 or 300 pixels over rows of 32) also holds the
    // background, one colour more than those set.
    EXPECT_FALSE(gif.add_frame(coloured(c.colours_set, 1), 2, error));
    const int expected = c.colours_set + 1;
    EXPECT_NE(error.find("has " + std::to_string(expected) + " colours"), std::string::npos) << error;
  }
}

}  // namespace
