// The frame step allocates nothing once the rain runs: every operator new of this program is
// counted while frames are stepped and their damage taken, as the presenter takes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/shell.h"
#include "rain/column_layout.h"
#include "rain/frame_step.h"
#include "settings/saver_settings.h"
#include "tests/support/program_fixture.h"
#include "tests/support/started_rain.h"

namespace {
bool counting = false;
long allocations = 0;
}  // namespace

// Kept out of line: inlined, the compiler would see free() meet a pointer from operator new.
[[gnu::noinline]] void* operator new(std::size_t n) {
  if (counting) ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class FrameStepAllocation : public ProgramTest {};

TEST_F(FrameStepAllocation, SteppingAndTakingTheDamageAllocateNothing) {
  struct Case {
    const char* name;
    int grid;
    bool heavy;
  };
  for (const Case c : {Case{"defaults, standard grid", 1, false}, Case{"defaults, no grid", 0, false},
                       Case{"defaults, sharp grid", 2, false}, Case{"400 x 200, standard grid", 1, true},
                       Case{"400 x 200, no grid", 0, true}}) {
    reset_program_state();
    backend().set_monitors({platform::IRect{0, 0, 1280, 720}});
    backend().set_tick(99);
    saver_settings.lines_grid = c.grid;
    if (c.heavy) use_heaviest_rain();
    start_saver_rain();
    fw::Surface& window = *window_dc->surface();
    std::vector<fw::Rect> damage;
    damage.reserve(fw::Surface::kDamageLimit + 1);  // as a presenter keeps its buffer
    auto frames = [&](int n) {
      for (int f = 0; f < n; ++f) {
        ++frame_counter;
        rain_step();
        window.take_damage(damage);
      }
    };
    frames(800);  // through the ramp; the damage buffers reach their size
    allocations = 0;
    counting = true;
    frames(400);
    counting = false;
    EXPECT_EQ(allocations, 0) << c.name;
  }
}

}  // namespace
