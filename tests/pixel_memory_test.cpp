// A surface whose pixels live in memory a backend provides: the memory is really used, the
// pixels survive the move into it and every resize, a refusing backend leaves the surface
// its own memory, and a copy never shares the backend's.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "framework/surface.h"

namespace {

// Backend memory that records what was asked of it and poisons itself when freed.
struct Log {
  std::vector<std::pair<int, int>> made;
  int alive = 0;
  bool refuse = false;
  bool cleared = false;  // the memory comes all zeros, and says so
};

class FakeMemory final : public fw::PixelMemory {
 public:
  FakeMemory(Log& log, int w, int h)
      : log_(log), cleared_(log.cleared), pixels_(static_cast<std::size_t>(w) * h, cleared_ ? 0 : 0xDEADBEEF) {
    ++log_.alive;
  }
  ~FakeMemory() override { --log_.alive; }
  std::uint32_t* pixels() override { return pixels_.data(); }
  bool zeroed() const override { return cleared_; }

 private:
  Log& log_;
  bool cleared_;
  std::vector<std::uint32_t> pixels_;
};

fw::PixelMemorySource source_for(Log& log) {
  return [&log](int w, int h) -> std::unique_ptr<fw::PixelMemory> {
    log.made.emplace_back(w, h);
    if (log.refuse) return nullptr;
    return std::make_unique<FakeMemory>(log, w, h);
  };
}

TEST(PixelMemory, TheSurfaceDrawsIntoTheBackendsMemoryAndKeepsItsPixels) {
  Log log;
  fw::Surface s(6, 4, 0x111111);
  s.fill_rect(1, 1, 2, 2, 0xABCDEF);
  s.use_memory(source_for(log));
  ASSERT_EQ(log.made, (std::vector<std::pair<int, int>>{{6, 4}}));
  ASSERT_NE(s.memory(), nullptr);
  EXPECT_EQ(s.data(), s.memory()->pixels());
  EXPECT_EQ(s.pixel(0, 0), 0x111111u);
  EXPECT_EQ(s.pixel(2, 2), 0xABCDEFu);
  EXPECT_EQ(s.pixel(3, 3), 0x111111u);
  s.set_pixel(5, 3, 0x123456);
  EXPECT_EQ(s.memory()->pixels()[3 * 6 + 5], 0x123456u);
}

TEST(PixelMemory, EveryResizeTakesFreshMemoryKeepingTheOverlapAndFillingTheRest) {
  Log log;
  fw::Surface s(4, 3, 0);
  s.use_memory(source_for(log));
  s.fill_rect(0, 0, 4, 3, 0x000001);
  s.set_pixel(3, 2, 0x000002);
  s.resize(5, 4, 0x777777);  // the old memory must outlive the copy out of it (ASan)
  ASSERT_EQ(log.made.back(), (std::pair<int, int>{5, 4}));
  EXPECT_EQ(log.alive, 1) << "the old memory was not given back";
  EXPECT_EQ(s.data(), s.memory()->pixels());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const std::uint32_t want = (x < 4 && y < 3) ? (x == 3 && y == 2 ? 0x000002u : 0x000001u) : 0x777777u;
      EXPECT_EQ(s.pixel(x, y), want) << x << "," << y;
    }
  s.resize(2, 2, 0x999999);
  EXPECT_EQ(s.pixel(1, 1), 0x000001u);
  s.resize(0, 0);  // nothing to ask for
  EXPECT_EQ(log.made.size(), 3u);
  EXPECT_EQ(log.alive, 0);
}

// Cleared memory spares writing zeros only: kept pixels and any other fill still go in.
TEST(PixelMemory, MemoryThatComesClearedStillGetsTheKeptPixelsAndTheFill) {
  struct Case {
    const char* name;
    std::uint32_t before, spot, fill;  // the surface's colour, one pixel of it, the resize's fill
  } cases[] = {
      {"all black, black fill", 0, 0, 0},
      {"one pixel lit, black fill", 0, 0x00FF00, 0},
      {"all grey, black fill", 0x404040, 0x404040, 0},
      {"all black, grey fill", 0, 0, 0x404040},
  };
  for (const Case& c : cases) {
    Log log;
    log.cleared = true;
    fw::Surface s(4, 3, c.before);
    s.use_memory(source_for(log));
    s.set_pixel(1, 1, c.spot);
    s.resize(6, 5, c.fill);
    ASSERT_EQ(log.made.back(), (std::pair<int, int>{6, 5})) << c.name;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        const std::uint32_t want = x == 1 && y == 1 ? c.spot : (x < 4 && y < 3) ? c.before : c.fill;
        ASSERT_EQ(s.pixel(x, y), want) << c.name << " at " << x << "," << y;
      }
  }
}

TEST(PixelMemory, ARefusingBackendOrAnEmptySourceLeavesTheSurfaceItsOwnMemory) {
  Log log;
  log.refuse = true;
  fw::Surface s(3, 3, 0x010203);
  s.use_memory(source_for(log));
  EXPECT_EQ(s.memory(), nullptr);
  EXPECT_EQ(s.pixel(2, 2), 0x010203u);
  s.resize(4, 4, 0x040506);
  EXPECT_EQ(s.memory(), nullptr);
  EXPECT_EQ(s.pixel(3, 3), 0x040506u);
  EXPECT_EQ(s.pixel(0, 0), 0x010203u);

  log.refuse = false;
  s.use_memory(source_for(log));
  ASSERT_NE(s.memory(), nullptr);
  s.use_memory({});
  EXPECT_EQ(s.memory(), nullptr);
  EXPECT_EQ(log.alive, 0);
  EXPECT_EQ(s.pixel(3, 3), 0x040506u);
}

TEST(PixelMemory, ACopyHasMemoryOfItsOwnAndAMoveTakesTheBackendsAlong) {
  Log log;
  fw::Surface s(3, 2, 0x0000AA);
  s.use_memory(source_for(log));
  fw::Surface copy = s;
  EXPECT_EQ(copy.memory(), nullptr);
  copy.set_pixel(0, 0, 0xFFFFFF);
  EXPECT_EQ(s.pixel(0, 0), 0x0000AAu);
  copy.resize(5, 5);
  EXPECT_EQ(log.made.size(), 1u) << "a copy asked the backend for memory";

  fw::PixelMemory* memory = s.memory();
  fw::Surface moved = std::move(s);
  EXPECT_EQ(moved.memory(), memory);
  EXPECT_EQ(moved.data(), memory->pixels());
  EXPECT_EQ(moved.pixel(2, 1), 0x0000AAu);
  moved.resize(4, 2);
  EXPECT_EQ(log.made.size(), 2u) << "the moved surface lost its source";
}

}  // namespace
