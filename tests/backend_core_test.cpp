// The backend core as the framework drives it: the damage the program draws reaches
// present(window, rectangles) exactly, before the queue is looked at and before a sleep; a
// backend without the controls part makes no dialog and still runs the saver; the backend
// is the one chosen at start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell.h"
#include "framework/afx.h"
#include "res/resource_ids.h"
#include "tests/support/program_fixture.h"
#include "tests/support/saver_run.h"

namespace {

using platform::HeadlessBackend;
using platform::Rect;

constexpr int kWidth = 100, kHeight = 80;

class BackendCoreTest : public ProgramTest {
 protected:
  // A rain window of kWidth x kHeight whose first content has gone out already.
  void make_window() {
    ASSERT_TRUE(window_.Create(res::kSaverWindow, nullptr));
    ASSERT_TRUE(window_.SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER));
    dc_ = window_.GetDC();
    ASSERT_NE(dc_->surface(), nullptr);
    ASSERT_EQ(dc_->surface()->width(), kWidth);
    ASSERT_EQ(dc_->surface()->height(), kHeight);
    pump();
    backend().record_presents(true);
  }
  void TearDown() override {
    window_.DestroyWindow();
    ProgramTest::TearDown();
  }
  static void pump() {
    MSG msg;
    PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE);
  }
  // The rectangles presented for the window since make_window, in order.
  std::vector<Rect> presented() const {
    std::vector<Rect> all;
    for (const auto& p : platform::headless().presented()) {
      EXPECT_EQ(p.window, window_.GetSafeHwnd()) << "presented for another window";
      all.insert(all.end(), p.rectangles.begin(), p.rectangles.end());
    }
    return all;
  }
  CDialog window_{res::kSaverWindow, nullptr};
  CDC* dc_ = nullptr;
};

TEST_F(BackendCoreTest, WhatIsDrawnIsPresentedExactlyWhenTheQueueIsLookedAt) {
  struct Fill {
    int x, y, w, h;
  };
  struct Case {
    const char* name;
    std::vector<Fill> fills;
    std::vector<Rect> expected;  // by hand: the fills clipped to 100 x 80
  };
  const Case cases[] = {
      {"nothing drawn", {}, {}},
      {"one cell", {{10, 20, 6, 9}}, {{10, 20, 6, 9}}},
      {"over the right and bottom edges", {{95, 70, 20, 30}}, {{95, 70, 5, 10}}},
      {"over the left and top edges", {{-4, -3, 10, 8}}, {{0, 0, 6, 5}}},
      {"two apart", {{0, 0, 4, 4}, {50, 60, 3, 2}}, {{0, 0, 4, 4}, {50, 60, 3, 2}}},
      {"wholly outside", {{200, 10, 5, 5}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_program_state();
    make_window();
    for (const Fill& f : c.fills) dc_->FillSolidRect(f.x, f.y, f.w, f.h, RGB(0, 255, 0));
    EXPECT_TRUE(presented().empty()) << "presented before any look at the queue";
    pump();
    EXPECT_EQ(presented(), c.expected);
    EXPECT_FALSE(dc_->surface()->has_damage());
    // Each draw is presented once: another look presents nothing new.
    pump();
    EXPECT_EQ(presented(), c.expected);
    window_.DestroyWindow();
  }
}

TEST_F(BackendCoreTest, TheDamageGoesOutBeforeASleepAndBeforeWaitingForAMessage) {
  make_window();
  dc_->SetPixel(3, 4, RGB(255, 0, 0));
  Sleep(10);
  EXPECT_EQ(presented(), (std::vector<Rect>{{3, 4, 1, 1}}));
  dc_->SetPixel(7, 8, RGB(255, 0, 0));
  PostMessageA(window_.GetSafeHwnd(), WM_NULL, 0, 0);
  MSG msg;
  ASSERT_TRUE(GetMessageA(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_NULL));
  EXPECT_EQ(presented(), (std::vector<Rect>{{3, 4, 1, 1}, {7, 8, 1, 1}}));
}

TEST_F(BackendCoreTest, AnEndedWindowIsPresentedNoMore) {
  make_window();
  dc_->SetPixel(1, 1, RGB(255, 0, 0));
  const HWND ended = window_.GetSafeHwnd();
  window_.DestroyWindow();
  pump();
  for (const auto& p : backend().presented()) EXPECT_NE(p.window, ended);
}

TEST_F(BackendCoreTest, WithoutTheControlsPartNoDialogIsMadeAndAMessageGoesToStandardError) {
  backend().set_without_controls(true);
  ASSERT_EQ(backend().controls(), nullptr);
  CDialog dialog(res::kSettingsDialog, nullptr);
  EXPECT_FALSE(dialog.Create()) << "a dialog made without controls";
  EXPECT_TRUE(backend().windows().empty());
  // The rain's windows are no dialogs: they are made.
  ASSERT_TRUE(window_.Create(res::kSaverWindow, nullptr));
  EXPECT_EQ(::GetDlgItem(window_.GetSafeHwnd(), IDOK), 0u);
  EXPECT_EQ(::GetFocus(), 0u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(AfxMessageBox("Error: LoadBitmap", MB_OK), IDOK);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Error: LoadBitmap"), std::string::npos) << said;
  EXPECT_TRUE(backend().message_boxes().empty());
  CColorDialog chooser(RGB(1, 2, 3), 0, nullptr);
  COLORREF custom[16] = {};
  chooser.m_cc.lpCustColors = custom;
  EXPECT_EQ(chooser.DoModal(), IDCANCEL);
  EXPECT_TRUE(backend().color_requests().empty());
}

// The saver on a backend with and without the controls part: what the screen shows at the
// end is the rain window's content, pixel for pixel, through present alone.
TEST_F(BackendCoreTest, TheSaverShowsEveryPixelItDrewWithAndWithoutControls) {
  for (const bool without : {false, true}) {
    SCOPED_TRACE(without ? "without controls" : "with controls");
    reset_program_state();
    small_screen(backend());
    backend().set_without_controls(without);
    backend().keep_screen(true);
    backend().set_tick(1000);
    backend().set_cursor_pos(100, 100);
    // A move of the pointer after the grace period ends the run.
    backend().at(3000, [] { platform::headless().set_cursor_pos(10000, 10000); });
    const RunResult r = run_app("/s");
    ASSERT_GE(r.end_tick, 3000u) << "the saver did not run until its end";
    ASSERT_NE(r.window, 0u);
    const HeadlessBackend::Window* w = backend().window(r.window);
    ASSERT_NE(w, nullptr);
    const std::vector<std::uint32_t> content = w->surface.pixels();
    ASSERT_EQ(w->shown.size(), content.size());
    std::size_t differ = 0, lit = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
      differ += w->shown[i] != content[i];
      lit += content[i] != 0;
    }
    EXPECT_EQ(differ, 0u) << "pixels the screen does not show as drawn";
    EXPECT_GT(lit, 0u) << "no rain drawn: nothing was compared";
    EXPECT_TRUE(backend().message_boxes().empty());
  }
}

TEST(BackendChoice, EveryCallGoesToTheBackendChosenLast) {
  ASSERT_TRUE(platform::backend_chosen());
  HeadlessBackend other;
  other.set_tick(777);
  platform::headless().set_tick(5);
  platform::set_backend(other);
  EXPECT_EQ(GetTickCount(), 777u);
  EXPECT_EQ(&platform::backend(), static_cast<platform::Backend*>(&other));
  platform::set_backend(platform::headless());
  EXPECT_EQ(GetTickCount(), 5u);
}

}  // namespace
