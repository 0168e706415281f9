// A rain window for tests: a headless saver window of a chosen size, the glyph strips
// replaced by labelled blocks so that every painted cell tells which strip and which glyph
// it came from, and helpers to set up columns and read cells back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/shell.h"
#include "glyphs/strip_preparation.h"
#include "rain/rain_state.h"
#include "settings/saver_settings.h"
#include "tests/support/program_fixture.h"

class RainScene : public ProgramTest {
 protected:
  // Window pixels the rain never writes; the background is a colour no label can take.
  static constexpr std::uint32_t kUntouched = 0x00ABCDEF;
  static constexpr COLORREF kBackground = RGB(0x20, 0x40, 0x60);
  static constexpr int kPitch = 14;

  // A saver window of w x h on a monitor of that size, drawn on through window_dc.
  void open_window(int w, int h) {
    backend().set_monitors({platform::IRect{0, 0, w, h}});
    saver_settings.lines_background = kBackground;
    open_saver_window();
    update_geometry();
    prepare_surface();
    for (CDC& strip : glyph_strips) strip.CreateCompatibleDC(window_dc);
    cell_width = cell_height = kPitch;
  }

  // Every glyph cell (col, row) of strip s, margin cells included, holds one solid label colour;
  // the strip's top-left corner keeps the background.
  void label_strips() {
    load_strip_images();
    for (int s = 0; s < kStripCount; ++s) {
      fw::Surface* strip = glyph_strips[s].surface();
      ASSERT_NE(strip, nullptr);
      strip->fill_rect(0, 0, kStripWidth, kStripHeight, fw::to_pixel(kBackground));
      for (int col = 0; col < 16; ++col)
        for (int row = 0; row < 11; ++row) strip->fill_rect(18 + 20 * col, 18 + 20 * row, 20, 20, label(s, col, row));
    }
  }

  void open_labelled(int w, int h) {
    open_window(w, h);
    label_strips();
    clear_window();
  }

  void clear_window() { surface().fill_rect(0, 0, surface().width(), surface().height(), kUntouched); }

  static std::uint32_t label(int slot, int col, int row) {
    return (static_cast<std::uint32_t>(slot + 1) << 16) | (static_cast<std::uint32_t>(col) << 8) |
           static_cast<std::uint32_t>(row);
  }

  fw::Surface& surface() { return *window_dc->surface(); }

  // What the cell with top-left (x, y) shows, read at its first visible pixel:
  // "glyph S C R" (strip S, sheet cell C, R), "background" or "untouched".
  std::string seen(int x, int y) {
    const int py = y < 0 ? 0 : y;
    if (!surface().contains(x, py)) return "outside";
    return describe(surface().pixel(x, py));
  }
  static std::string glyph(int slot, int col, int row) { return describe(label(slot, col, row)); }
  static std::string describe(std::uint32_t p) {
    if (p == kUntouched) return "untouched";
    if (p == fw::to_pixel(kBackground)) return "background";
    char text[48];
    std::snprintf(text, sizeof text, "glyph %u %u %u", (p >> 16) - 1, (p >> 8) & 0xFF, p & 0xFF);
    return text;
  }

  // A started column set by hand: cell k shows sheet cell (k % 15, k / 15 % 9), plain.
  RainColumn& set_column(int i, double x, double head_y, double speed, int length) {
    RainColumn& c = rain_columns[i];
    c.length = length;
    c.rotation = 0;
    c.speed = speed;
    c.head_y = head_y;
    c.grid_y = 0.0;
    c.row_y = 0.0;
    c.x = x;
    for (int k = 0; k < kCellSlots; ++k) c.cells[k] = GlyphCell{k % 15, k / 15 % 9, 0};
    return c;
  }
};
