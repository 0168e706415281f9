// The Wayland backend's parts that need no compositor: where each output's part of the frame
// lies, which buffer a picture may go into, and the input rules (the pointer's distance from
// where it was first seen, keys and buttons as Win32 messages), driven by scripted events.
#include <gtest/gtest.h>

#include <vector>

#include "platform/wayland/buffer_ring.h"
#include "platform/wayland/input_state.h"
#include "platform/wayland/output_layout.h"
#include "platform/win32_codes.h"

namespace {

using platform::bounding_rect;
using platform::IRect;
using platform::Rect;
using namespace platform::wayland;

OutputGeometry output(int x, int y, int lw, int lh, int mw, int mh, int integer_scale = 1, bool rotated = false) {
  OutputGeometry o;
  o.logical_x = x;
  o.logical_y = y;
  o.logical_width = lw;
  o.logical_height = lh;
  o.mode_width = mw;
  o.mode_height = mh;
  o.integer_scale = integer_scale;
  o.rotated = rotated;
  return o;
}

// ---- the layout ----

struct ScaleCase {
  const char* name;
  OutputGeometry geometry;
  double scale;  // by hand: mode over logical size, or the integer scale without a logical size
};

TEST(OutputLayout, TheDeviceScaleOfAnOutput) {
  const ScaleCase cases[] = {
      {"unscaled", output(0, 0, 1920, 1080, 1920, 1080), 1.0},
      {"double", output(0, 0, 1280, 720, 2560, 1440, 2), 2.0},
      {"one and a half", output(0, 0, 1280, 720, 1920, 1080, 2), 1.5},
      {"rotated: the mode's height across", output(0, 0, 540, 960, 1920, 1080, 1, true), 2.0},
      {"no logical size yet: the integer scale", output(0, 0, 0, 0, 2560, 1440, 2), 2.0},
  };
  for (const ScaleCase& c : cases) EXPECT_DOUBLE_EQ(device_scale(c.geometry), c.scale) << c.name;
}

TEST(OutputLayout, TheDesktopTakesTheLargestScaleAndWholeScalesWithoutFractions) {
  const std::vector<OutputGeometry> mixed{output(0, 0, 1280, 720, 1920, 1080, 2),
                                          output(1280, 0, 1920, 1080, 1920, 1080)};
  EXPECT_DOUBLE_EQ(desktop_scale(mixed, true), 1.5);
  EXPECT_DOUBLE_EQ(desktop_scale(mixed, false), 2.0);  // wl_output.scale of the first
  EXPECT_DOUBLE_EQ(desktop_scale({}, true), 1.0);
}

TEST(OutputLayout, OutputsSideBySideTouchInTheFrame) {
  // 1280 + 1280 logical at 1.5: 1920 device pixels each, the second starting where the first ends.
  const double s = 1.5;
  const IRect left = device_rect(output(0, 0, 1280, 720, 1920, 1080), s);
  const IRect right = device_rect(output(1280, 0, 1280, 720, 1920, 1080), s);
  EXPECT_EQ(left, (IRect{0, 0, 1920, 1080}));
  EXPECT_EQ(right, (IRect{1920, 0, 3840, 1080}));
  EXPECT_EQ(bounding_rect({left, right}), (IRect{0, 0, 3840, 1080}));
  // Odd logical edges round on their own: 333 * 1.5 = 499.5 -> 500, so the next starts there too.
  const IRect a = device_rect(output(0, 0, 333, 100, 500, 150), s);
  const IRect b = device_rect(output(333, 0, 333, 100, 500, 150), s);
  EXPECT_EQ(a.right, b.left);
}

TEST(OutputLayout, AnOutputAboveAndLeftOfTheOriginWidensTheDesktopThatWay) {
  const IRect top = device_rect(output(-800, -600, 800, 600, 800, 600), 1);
  const IRect main = device_rect(output(0, 0, 1024, 768, 1024, 768), 1);
  EXPECT_EQ(bounding_rect({main, top}), (IRect{-800, -600, 1024, 768}));
  EXPECT_EQ(bounding_rect({}), (IRect{}));
}

TEST(OutputLayout, IntersectionsAndSurfacePointsInTheFrame) {
  EXPECT_EQ(intersect(IRect{0, 0, 100, 100}, IRect{50, 60, 200, 200}), (IRect{50, 60, 100, 100}));
  const IRect apart = intersect(IRect{0, 0, 10, 10}, IRect{20, 0, 30, 10});
  EXPECT_LE(apart.width(), 0);
  // A pointer at logical (10.5, 20.25) on an output at frame (1920, 0) with scale 2.
  EXPECT_EQ(to_frame(IRect{1920, 0, 3840, 1080}, 2.0, 10.5, 20.25), (Point{1941, 40}));
  EXPECT_EQ(dots_per_inch(1.0), 96);
  EXPECT_EQ(dots_per_inch(1.5), 144);
  EXPECT_EQ(dots_per_inch(2.0), 192);
}

// ---- the buffers ----

TEST(BufferRing, TwoBuffersWhileTheCompositorReleasesAThirdOnlyWhenBothAreHeld) {
  BufferRing ring;
  bool made = false;
  const int first = ring.acquire(made);
  EXPECT_TRUE(made);
  ring.attached(first);
  const int second = ring.acquire(made);
  EXPECT_TRUE(made);
  EXPECT_NE(second, first);
  ring.attached(second);
  ring.released(first);
  // A released one is used again, nothing new is made.
  EXPECT_EQ(ring.acquire(made), first);
  EXPECT_FALSE(made);
  ring.attached(first);
  // Both held: a third.
  const int third = ring.acquire(made);
  EXPECT_TRUE(made);
  ring.attached(third);
  EXPECT_EQ(ring.size(), 3u);
  // All three held: none; the picture waits.
  EXPECT_EQ(ring.acquire(made), -1);
  EXPECT_FALSE(made);
  for (std::size_t i = 0; i < ring.size(); ++i) EXPECT_TRUE(ring.slot(static_cast<int>(i)).held);
}

TEST(BufferRing, ABufferCatchesUpOnWhatItMissedWhileTheOtherWasShown) {
  BufferRing ring;
  bool made = false;
  const int a = ring.acquire(made);
  EXPECT_TRUE(ring.slot(a).whole_stale);  // fresh: the whole picture goes in
  ring.attached(a);
  const int b = ring.acquire(made);
  ring.attached(b);
  ring.released(a);
  // r1 changes while b is shown: both miss it. a is brought up to date and shown; then r2
  // changes: a misses only r2, b (last written before r1) misses both.
  const Rect r1{0, 0, 8, 16}, r2{40, 0, 8, 16};
  ring.damage({r1});
  EXPECT_EQ(ring.slot(a).stale, (std::vector<Rect>{r1}));
  EXPECT_EQ(ring.slot(b).stale, (std::vector<Rect>{r1}));
  ring.attached(a);
  ring.released(b);
  ring.damage({r2});
  EXPECT_TRUE(ring.slot(a).stale == std::vector<Rect>{r2});
  EXPECT_EQ(ring.slot(b).stale, (std::vector<Rect>{r1, r2}));
  ring.damage_all();
  EXPECT_TRUE(ring.slot(a).whole_stale && ring.slot(b).whole_stale);
}

TEST(BufferRing, TooManyMissedRectanglesMakeTheBufferStaleWhole) {
  BufferRing ring;
  bool made = false;
  const int a = ring.acquire(made);
  ring.attached(a);
  std::vector<Rect> many(BufferRing::kStaleLimit, Rect{0, 0, 1, 1});
  ring.damage(many);
  EXPECT_FALSE(ring.slot(a).whole_stale);
  ring.damage({Rect{1, 1, 1, 1}});
  EXPECT_TRUE(ring.slot(a).whole_stale);
  EXPECT_TRUE(ring.slot(a).stale.empty());
}

// ---- input ----

constexpr platform::WindowId kWindow = 7;

TEST(InputState, ThePointerStandsAtTheStartUntilSeenThenMovesByWhatItMoved) {
  InputState input(Point{0, 0});
  EXPECT_EQ(input.position(), (Point{0, 0}));
  // First seen far from the start: that is no motion.
  input.pointer_at(kWindow, Point{900, 500});
  EXPECT_EQ(input.position(), (Point{0, 0}));
  struct Step {
    Point at;
    Point reads;  // by hand: start + (at - first seen)
  };
  const Step steps[] = {{{930, 500}, {30, 0}}, {{930, 541}, {30, 41}}, {{860, 480}, {-40, -20}}, {{900, 500}, {0, 0}}};
  for (const Step& s : steps) {
    const platform::Message m = input.pointer_at(kWindow, s.at);
    EXPECT_EQ(input.position(), s.reads);
    EXPECT_EQ(m.message, WM_MOUSEMOVE);
    EXPECT_EQ(m.window, kWindow);
    EXPECT_EQ(static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(m.lparam))), s.reads.x);
    EXPECT_EQ(static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(m.lparam))), s.reads.y);
  }
}

TEST(InputState, TheExitDistanceCountsFromWhereThePointerWasFirstSeen) {
  // The program's rule: more than 40 pixels on either axis from the position read at the start.
  const auto moved = [](const InputState& in) {
    const Point p = in.position();
    return std::abs(p.x) > 40 || std::abs(p.y) > 40;
  };
  InputState input;
  input.pointer_at(kWindow, Point{1500, 800});  // enters over the second output
  EXPECT_FALSE(moved(input));
  input.pointer_at(kWindow, Point{1540, 800});
  EXPECT_FALSE(moved(input));  // 40: not past it
  input.pointer_at(kWindow, Point{1541, 800});
  EXPECT_TRUE(moved(input));
}

TEST(InputState, ButtonsAndTheirState) {
  InputState input;
  struct Case {
    std::uint32_t button;
    bool pressed;
    std::uint32_t message;
    std::uintptr_t state;  // MK_ flags after the event
  };
  const Case cases[] = {
      {0x110, true, WM_LBUTTONDOWN, MK_LBUTTON}, {0x111, true, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON},
      {0x110, false, WM_LBUTTONUP, MK_RBUTTON},  {0x112, true, WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON},
      {0x112, false, WM_MBUTTONUP, MK_RBUTTON},  {0x111, false, WM_RBUTTONUP, 0},
  };
  for (const Case& c : cases) {
    const auto m = input.button(kWindow, c.button, c.pressed);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->message, c.message);
    EXPECT_EQ(m->wparam, c.state);
  }
  EXPECT_FALSE(input.button(kWindow, 0x113, true).has_value());  // a side button: no Win32 message
}

TEST(InputState, KeysAndAReleaseWhosePressWasNotSeen) {
  InputState input;
  auto down = input.key(kWindow, 30, true);  // A
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].message, WM_KEYDOWN);
  EXPECT_EQ(down[0].wparam, static_cast<std::uintptr_t>('A'));
  auto up = input.key(kWindow, 30, false);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].message, WM_KEYUP);
  // The press went down before the keyboard reached us: both messages.
  auto unseen = input.key(kWindow, 1, false);
  ASSERT_EQ(unseen.size(), 2u);
  EXPECT_EQ(unseen[0].message, WM_KEYDOWN);
  EXPECT_EQ(unseen[0].wparam, static_cast<std::uintptr_t>(VK_ESCAPE));
  EXPECT_EQ(unseen[1].message, WM_KEYUP);
}

TEST(InputState, ShiftIsHeldWhileEitherShiftKeyIsDown) {
  InputState input;
  EXPECT_FALSE(input.shift_down());
  input.key(kWindow, 42, true);
  EXPECT_TRUE(input.shift_down());
  input.key(kWindow, 54, true);
  input.key(kWindow, 42, false);
  EXPECT_TRUE(input.shift_down());
  input.key(kWindow, 54, false);
  EXPECT_FALSE(input.shift_down());
}

TEST(InputState, VirtualKeysOfEvdevCodes) {
  // evdev numbers from the kernel's input-event-codes; Win32 values from its key table.
  const std::pair<std::uint32_t, int> cases[] = {
      {2, '1'},  {11, '0'},  {16, 'Q'},  {25, 'P'},  {30, 'A'},  {38, 'L'},   {44, 'Z'},   {50, 'M'},
      {1, 0x1B}, {28, 0x0D}, {57, 0x20}, {59, 0x70}, {68, 0x79}, {103, 0x26}, {108, 0x28}, {240, 0xFF}};
  for (const auto& [code, vk] : cases) EXPECT_EQ(virtual_key_of_evdev(code), vk) << code;
}

}  // namespace
