// Template 112 as the dialog and every backend build it: the controls in tab order with their
// kinds, texts, rectangles and styles, the hidden ones, and the grid list's entries.
#include <gtest/gtest.h>

#include <string>

#include "framework/win_types.h"
#include "res/resources.h"

namespace {

using K = fw::ControlKind;

TEST(SettingsTemplate, TheDialogItself) {
  const fw::DialogTemplate* d = res::program_resources().dialog(res::kSettingsDialog);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->caption, "Orvellan - settings");
  EXPECT_EQ(d->font_points, 8);
  EXPECT_STREQ(d->font_face, "MS Sans Serif");
  EXPECT_EQ((std::array{d->x, d->y, d->w, d->h}), (std::array{0, 0, 177, 222}));
  EXPECT_EQ(d->style,
            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_SYSMODAL);
  EXPECT_FALSE(d->style & WS_VISIBLE) << "the run loop shows it";
}

TEST(SettingsTemplate, ThirtyFiveControlsInTabOrder) {
  struct Expected {
    int id;
    K kind;
    const char* text;
    int x, y, w, h;
    bool shown;
    bool tab_stop;
  };
  const Expected expected[] = {
      {-1, K::ltext, "Number of columns", 7, 14, 64, 9, true, false},
      {1009, K::edittext, "", 71, 14, 18, 12, true, false},
      {1008, K::scrollbar, "", 7, 28, 93, 7, true, true},
      {-1, K::ltext, "Column length", 108, 7, 54, 9, true, false},
      {1017, K::edittext, "", 146, 16, 24, 12, true, false},
      {1016, K::scrollbar, "", 108, 28, 64, 7, true, true},
      {1018, K::scrollbar, "", 108, 37, 64, 7, true, true},
      {-1, K::ltext, "Speed max/min", 7, 40, 54, 11, true, false},
      {1010, K::edittext, "", 65, 40, 36, 12, true, false},
      {1006, K::scrollbar, "", 7, 52, 165, 7, true, true},
      {1015, K::scrollbar, "", 7, 61, 165, 7, true, true},
      {1012, K::edittext, "", 7, 77, 15, 12, true, false},
      {1007, K::scrollbar, "", 94, 78, 78, 7, true, true},
      {-1, K::ltext, "% of bold characters", 23, 77, 70, 9, true, false},
      {1005, K::autocheckbox, "first always bold", 7, 89, 65, 10, true, true},
      {1013, K::edittext, "", 7, 111, 15, 12, false, false},
      {-1, K::ltext, "% of changing characters", 24, 111, 84, 10, false, false},
      {1011, K::scrollbar, "", 112, 112, 60, 7, false, true},
      {1014, K::autocheckbox, "first character always changes", 7, 122, 112, 10, false, true},
      {-1, K::ltext, "Size", 7, 113, 18, 8, true, false},
      {1026, K::combobox, "", 28, 112, 56, 70, true, true},
      {-1, K::ltext, "Grid", 7, 139, 14, 8, true, false},
      {1024, K::combobox, "", 28, 138, 48, 30, true, true},
      {1003, K::autocheckbox, "Small font", 117, 139, 47, 10, true, true},
      {-1, K::ltext, "Color", 7, 154, 17, 8, true, false},
      {1021, K::picture, "", 28, 154, 84, 14, true, false},
      {-1, K::ltext, "Background", 114, 154, 40, 8, true, false},
      {1022, K::picture, "", 156, 154, 16, 14, true, false},
      {1025, K::edittext, "", 48, 172, 26, 12, true, true},
      {-1, K::ltext, "Exit after [s]", 8, 173, 38, 8, true, false},
      {-1, K::ltext, "max/min", 108, 16, 36, 9, true, false},
      {1004, K::autocheckbox, "Dual monitor", 109, 172, 55, 10, true, true},
      {1, K::pushbutton, "Apply", 14, 201, 42, 14, true, true},
      {3, K::pushbutton, "Revert", 68, 201, 42, 14, true, true},
      {2, K::defpushbutton, "Exit", 122, 201, 42, 14, true, true},
  };
  const fw::DialogTemplate* d = res::program_resources().dialog(res::kSettingsDialog);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->controls.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const fw::ControlTemplate& c = d->controls[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(testing::Message() << "#" << i << " id " << e.id);
    EXPECT_EQ(c.id, e.id);
    EXPECT_EQ(c.kind, e.kind);
    EXPECT_EQ(std::string(c.text ? c.text : ""), e.text);
    EXPECT_EQ((std::array{c.x, c.y, c.w, c.h}), (std::array{e.x, e.y, e.w, e.h}));
    EXPECT_EQ((c.style & WS_VISIBLE) != 0, e.shown);
    EXPECT_EQ((c.style & WS_TABSTOP) != 0, e.tab_stop);
    EXPECT_TRUE(c.style & WS_CHILD);
  }
}

TEST(SettingsTemplate, StylesThatShapeBehaviour) {
  const fw::DialogTemplate* d = res::program_resources().dialog(res::kSettingsDialog);
  ASSERT_NE(d, nullptr);
  auto style = [d](int id) { return fw::find_control(*d, id)->style; };
  // Number displays are read-only and borderless; the exit-time box takes digits and no scrolling.
  for (int id : {1009, 1017, 1010, 1012, 1013}) {
    EXPECT_TRUE(style(id) & ES_READONLY) << id;
    EXPECT_FALSE(style(id) & WS_BORDER) << id;
  }
  EXPECT_EQ(style(1025) & (ES_NUMBER | ES_RIGHT | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL),
            ES_NUMBER | ES_RIGHT | WS_BORDER);
  for (int id : {1008, 1016, 1018, 1006, 1015, 1007, 1011, 1, 3, 2}) EXPECT_TRUE(style(id) & WS_GROUP) << id;
  EXPECT_TRUE(style(1) & WS_DISABLED) << "Apply starts disabled";
  EXPECT_FALSE(style(3) & WS_DISABLED);
  EXPECT_EQ(style(2) & BS_TYPEMASK, BS_DEFPUSHBUTTON) << "Exit, not Apply, is the default button";
  EXPECT_EQ(style(1) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_EQ(style(1024) & (CBS_DROPDOWNLIST | CBS_SORT), CBS_DROPDOWNLIST) << "unsorted: the index is the mode";
  for (int id : {1003, 1004}) EXPECT_TRUE(style(id) & BS_LEFTTEXT) << id;
  for (int id : {1021, 1022}) {
    EXPECT_EQ(style(id) & (SS_BITMAP | SS_NOTIFY), SS_BITMAP | SS_NOTIFY) << id;
    EXPECT_EQ(fw::find_control(*d, id)->ex_style, WS_EX_STATICEDGE) << id;
  }
}

TEST(SettingsTemplate, TheGridListIsFilledInModeOrder) {
  const fw::DialogTemplate* d = res::program_resources().dialog(res::kSettingsDialog);
  ASSERT_NE(d, nullptr);
  const char* modes[] = {"no grid", "standard", "sharp"};
  ASSERT_GE(d->init_entries.size(), 3u);
  ASSERT_EQ(d->list_items.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(d->init_entries[i].control_id, 1024);
    EXPECT_EQ(d->init_entries[i].message, 0x0403u) << "the initialisation data's add-string code";
    EXPECT_STREQ(d->init_entries[i].text, modes[i]);
    EXPECT_STREQ(d->list_items[i], modes[i]);
  }
}

}  // namespace

namespace {

TEST(SettingsTemplate, TheSizeListIsFilledInScaleOrderAfterTheGridList) {
  const fw::DialogTemplate* d = res::program_resources().dialog(res::kSettingsDialog);
  ASSERT_NE(d, nullptr);
  const char* sizes[] = {"Automatic", "1\u00D7", "2\u00D7", "3\u00D7", "4\u00D7"};
  ASSERT_EQ(d->init_entries.size(), 8u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(d->init_entries[3 + i].control_id, 1026);
    EXPECT_EQ(d->init_entries[3 + i].message, 0x0403u);
    EXPECT_STREQ(d->init_entries[3 + i].text, sizes[i]) << "index " << i << " is lines_scale " << i;
  }
  EXPECT_EQ(fw::find_control(*d, 1026)->style & (CBS_DROPDOWNLIST | CBS_SORT), CBS_DROPDOWNLIST);
  // It sits in the band between "first always bold" and the grid row, clear of every shown control.
  const fw::ControlTemplate* size = fw::find_control(*d, 1026);
  for (const fw::ControlTemplate& c : d->controls) {
    if (&c == size || !(c.style & WS_VISIBLE)) continue;
    const int closed_height = 12;  // a drop-down list's template height counts its open list
    const int c_height = c.kind == K::combobox ? closed_height : c.h;
    const bool apart =
        c.x + c.w <= size->x || size->x + size->w <= c.x || c.y + c_height <= size->y || size->y + closed_height <= c.y;
    EXPECT_TRUE(apart) << "overlaps the control at " << c.x << "," << c.y;
  }
}

}  // namespace
