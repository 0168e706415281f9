// The settings dialog open above a small saver window, as configuration mode opens it, with
// helpers that act as the user and read the controls back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/shell.h"
#include "glyphs/strip_preparation.h"
#include "rain/column_layout.h"
#include "settings/saver_settings.h"
#include "dialog/settings_dialog.h"
#include "tests/support/program_fixture.h"

class DialogTest : public ProgramTest {
 protected:
  using Window = platform::HeadlessBackend::Window;
  // A pixel the rain never paints; a re-layout clears it to the background.
  static constexpr COLORREF kMarker = RGB(0x12, 0x34, 0x56);

  // What is stored before the dialog opens: every field away from its default.
  static SaverSettings stored_record() {
    SaverSettings s = default_settings();
    s.lines_cnt = 37;
    s.lines_len_low = 4;
    s.lines_len_hi = 12;
    s.lines_speed = 30;
    s.lines_speed_low = 6;
    s.lines_bold = 45;
    s.lines_fbold = 0;
    s.lines_changing = 77;
    s.lines_fchanging = 1;
    s.lines_grid = 2;
    s.lines_font = 0;
    s.lines_color = RGB(200, 40, 10);
    s.lines_background = RGB(0, 0, 30);
    s.lines_timeout = 90;
    s.lines_multimon = 0;
    return s;
  }

  void SetUp() override {
    ProgramTest::SetUp();
    backend().set_monitors({platform::IRect{0, 0, 320, 240}});
  }

  // Stores a record as Apply would, then puts the live record back to the defaults, so what
  // the dialog shows can only have come from the store.
  void store(const SaverSettings& s) {
    saver_settings = s;
    save_settings();
    saver_settings = default_settings();
  }

  // Start-up and the first pass of configuration mode, up to the open dialog.
  void open_dialog() {
    config_mode = 1;
    load_settings();
    open_saver_window();
    update_geometry();
    prepare_surface();
    rain_init();
    dialog_state = DialogState::open;
    ASSERT_TRUE(settings_dialog.Create(112, nullptr));
    settings_dialog.ShowWindow(SW_SHOWNORMAL);
    pump();
  }

  void pump() { drain_messages(); }

  HWND dialog() const { return settings_dialog.GetSafeHwnd(); }
  HWND item(int id) { return backend().control(dialog(), id); }
  Window& control(int id) {
    Window* w = backend().window(item(id));
    EXPECT_NE(w, nullptr) << "control " << id;
    static Window none;
    return w ? *w : none;
  }
  int position(int id) { return control(id).control->position; }
  std::string text(int id) { return control(id).title; }
  bool enabled(int id) { return control(id).enabled; }
  bool focused(int id) { return backend().focus() == item(id); }

  // Acting as the user; each action's messages are processed before it returns.
  void click(int id) {
    ASSERT_TRUE(backend().user_click(item(id))) << "control " << id << " cannot be clicked";
    pump();
  }
  void scroll(int id, unsigned code, int thumb = 0) {
    ASSERT_TRUE(backend().post_scroll(item(id), code, thumb));
    pump();
  }
  void drag(int id, int to) {
    ASSERT_TRUE(backend().user_drag(item(id), {to}));
    pump();
  }
  void type(const std::string& chars) {
    ASSERT_TRUE(backend().user_type(item(dlg::kExitTime), chars));
    pump();
  }
  void make_a_change() { scroll(dlg::kBoldBar, SB_LINERIGHT); }

  // Re-layout and strip preparation leave traces: the marker cleared, the wait cursor shown.
  void mark() { window_dc->SetPixel(3, 3, kMarker); }
  bool relaid_out() { return window_dc->GetPixel(3, 3) != kMarker; }
  long preparations() const {
    const auto& changes = platform::headless().cursor_changes();
    return std::count(changes.begin(), changes.end(), platform::CursorShape::wait);
  }
};
