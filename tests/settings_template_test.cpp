// Template 112 as the dialog and every backend build it: the controls the program works with
// and their labels, a layout that holds together (inside the dialog, nothing covered, a tab
// order that reads the dialog), the styles that shape behaviour and the lists' entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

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
  // Position and size are compared as one array, so a failure prints all four numbers together.
  EXPECT_EQ((std::array{d->x, d->y, d->w, d->h}), (std::array{0, 0, 177, 222}));
  // The whole style word is compared, so an extra style fails just as a missing one does.
  EXPECT_EQ(d->style,
            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_SYSMODAL);
  EXPECT_FALSE(d->style & WS_VISIBLE) << "the run loop shows it";
}

// Shared by the layout tests. It throws because the ASSERT macros work only in functions that
// return void; GoogleTest reports the exception as a failure of the running test. The reference
// points at the registered template itself, not at a copy.
const fw::DialogTemplate& settings_dialog() {
  const fw::DialogTemplate* d = res::program_resources().dialog(res::kSettingsDialog);
  if (!d) throw std::runtime_error("no settings dialog template");
  return *d;
}

bool shown(const fw::ControlTemplate& c) { return (c.style & WS_VISIBLE) != 0; }

// The control's place on the closed dialog: a drop-down list's template height counts its
// open list, the closed box is a row of text high.
struct Box {
  // right and bottom lie one past the last unit covered: x 10 with width 20 gives left 10 and
  // right 30.
  int left, top, right, bottom;
};
Box closed_box(const fw::ControlTemplate& c) {
  constexpr int kClosedListHeight = 12;
  // A drop-down list at y 50 with a template height of 60 gets bottom 62, not 110, so its open
  // list may reach over other controls or past the dialog's edge.
  return Box{c.x, c.y, c.x + c.w, c.y + (c.kind == K::combobox ? kClosedListHeight : c.h)};
}
bool overlap(const Box& a, const Box& b) {
  // The comparisons are strict, so boxes that merely touch do not overlap: a right edge of 30
  // against a left edge of 30 gives 30 < 30, which is false.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
// Text for failure messages; a control without text shows as empty quotes.
std::string describe(const fw::ControlTemplate& c) {
  return std::to_string(c.id) + " \"" + (c.text ? c.text : "") + "\" at " + std::to_string(c.x) + "," +
         std::to_string(c.y);
}

// The controls the program works with, by the ids it uses, and the labels the user reads.
TEST(SettingsTemplate, HoldsEachControlOfTheProgramOnceAndTheLabels) {
  struct Expected {
    int id;
    K kind;
    const char* text;
  };
  // The ids are all different, which lets the test look up each entry by its id alone. The labels
  // share the id -1 and are listed apart.
  const Expected controls[] = {
      {1009, K::edittext, ""},
      {1008, K::scrollbar, ""},
      {1017, K::edittext, ""},
      {1016, K::scrollbar, ""},
      {1018, K::scrollbar, ""},
      {1010, K::edittext, ""},
      {1006, K::scrollbar, ""},
      {1015, K::scrollbar, ""},
      {1012, K::edittext, ""},
      {1007, K::scrollbar, ""},
      {1005, K::autocheckbox, "first always bold"},
      {1013, K::edittext, ""},
      {1011, K::scrollbar, ""},
      {1014, K::autocheckbox, "first character always changes"},
      {1026, K::combobox, ""},
      {1024, K::combobox, ""},
      {1003, K::autocheckbox, "Small font"},
      {1021, K::picture, ""},
      {1022, K::picture, ""},
      {1025, K::edittext, ""},
      {1004, K::autocheckbox, "Dual monitor"},
      {1, K::pushbutton, "Apply"},
      {3, K::pushbutton, "Revert"},
      {2, K::defpushbutton, "Exit"},
  };
  const char* labels[] = {"Number of columns",
                          "Column length",
                          "max/min",
                          "Speed max/min",
                          "% of bold characters",
                          "% of changing characters",
                          "Size",
                          "Grid",
                          "Color",
                          "Background",
                          "Exit after [s]"};
  const fw::DialogTemplate& d = settings_dialog();
  // 24 controls and 11 labels make 35. With the total fixed and each entry found exactly once
  // below, no unlisted control can be in the template.
  EXPECT_EQ(d.controls.size(), std::size(controls) + std::size(labels)) << "nothing else";
  for (const Expected& e : controls) {
    SCOPED_TRACE(e.id);
    const auto n =
        std::count_if(d.controls.begin(), d.controls.end(), [&](const fw::ControlTemplate& c) { return c.id == e.id; });
    // This has to hold before find_control's result is dereferenced.
    ASSERT_EQ(n, 1) << "each id once";
    const fw::ControlTemplate* c = fw::find_control(d, e.id);
    EXPECT_EQ(c->kind, e.kind);
    EXPECT_EQ(std::string(c->text ? c->text : ""), e.text);
  }
  for (const char* text : labels) {
    SCOPED_TRACE(text);
    // Labels can be told apart only by their text, so kind, id and text must all match. The null
    // check comes before the std::string is built from the pointer.
    const auto n = std::count_if(d.controls.begin(), d.controls.end(), [&](const fw::ControlTemplate& c) {
      return c.kind == K::ltext && c.id == -1 && c.text && std::string(c.text) == text;
    });
    EXPECT_EQ(n, 1);
  }
  for (const fw::ControlTemplate& c : d.controls) EXPECT_TRUE(c.style & WS_CHILD) << describe(c);
}

// The option for changing characters is not offered: its row starts hidden, and only it.
TEST(SettingsTemplate, OnlyTheChangingCharactersRowStartsHidden) {
  // Hidden labels are entered by text, since -1 would not say which one it is; other controls are
  // entered by id.
  std::set<std::string> hidden;
  for (const fw::ControlTemplate& c : settings_dialog().controls)
    if (!shown(c)) hidden.insert(c.id == -1 ? std::string(c.text) : std::to_string(c.id));
  // Comparing whole sets catches both a hidden control too many and one of this row that has
  // become visible.
  EXPECT_EQ(hidden, (std::set<std::string>{"1011", "1013", "1014", "% of changing characters"}));
}

TEST(SettingsTemplate, EveryControlLiesInsideTheDialog) {
  const fw::DialogTemplate& d = settings_dialog();
  for (const fw::ControlTemplate& c : d.controls) {
    const Box b = closed_box(c);
    // An edge may coincide with the dialog's edge, because right and bottom are exclusive. Width
    // and height are tested on the template's values, so an empty control fails even where its box
    // would lie inside.
    EXPECT_TRUE(b.left >= 0 && b.top >= 0 && b.right <= d.w && b.bottom <= d.h && c.w > 0 && c.h > 0)
        << describe(c) << " size " << c.w << "x" << c.h;
  }
}

TEST(SettingsTemplate, NoShownControlCoversAnother) {
  const auto& controls = settings_dialog().controls;
  // j starts after i, so each pair is compared once and no control is compared with itself.
  for (std::size_t i = 0; i < controls.size(); ++i)
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const fw::ControlTemplate &a = controls[i], &b = controls[j];
      // A hidden control may share its place with a shown one.
      if (!shown(a) || !shown(b)) continue;
      EXPECT_FALSE(overlap(closed_box(a), closed_box(b))) << describe(a) << " and " << describe(b);
    }
}

// What the user works is reached with Tab; labels, number displays and swatches are not.
TEST(SettingsTemplate, TabStopsAreTheControlsTheUserWorks) {
  for (const fw::ControlTemplate& c : settings_dialog().controls) {
    // Number displays are edit controls as well; ES_READONLY is what separates them from the
    // exit-time box, which the user types into.
    const bool read_only_text = c.kind == K::edittext && (c.style & ES_READONLY);
    const bool works = c.kind != K::ltext && c.kind != K::picture && !read_only_text;
    // An equality, so it fails both for a worked control that Tab misses and for a display or
    // label that Tab stops at. Hidden controls are held to the same rule.
    EXPECT_EQ((c.style & WS_TABSTOP) != 0, works) << describe(c);
  }
}

// Tab walks the shown controls as the dialog reads: row by row from the top, left to right
// within a row, ending on the three buttons.
TEST(SettingsTemplate, TabOrderReadsTheDialogTopToBottomAndLeftToRight) {
  // A dialog's Tab order is the order of its controls in the template, so collecting them in that
  // order gives the path the key takes.
  std::vector<const fw::ControlTemplate*> order;
  for (const fw::ControlTemplate& c : settings_dialog().controls)
    if (shown(c) && (c.style & WS_TABSTOP)) order.push_back(&c);
  // The size is unsigned: with fewer than three entries the subtraction further down would wrap
  // round.
  ASSERT_GE(order.size(), 3u);
  for (std::size_t i = 1; i < order.size(); ++i) {
    const Box before = closed_box(*order[i - 1]), next = closed_box(*order[i]);
    // Two boxes share a row when their heights overlap, even if their tops differ: 10 to 22 and 14
    // to 24 do. The next one must then start at or after the right edge of the one before;
    // otherwise it must start at or below its bottom.
    const bool same_row = next.top < before.bottom && before.top < next.bottom;
    const bool reads_on = same_row ? next.left >= before.right : next.top >= before.bottom;
    EXPECT_TRUE(reads_on) << describe(*order[i - 1]) << " then " << describe(*order[i]);
  }
  const std::vector<int> last{order[order.size() - 3]->id, order[order.size() - 2]->id, order.back()->id};
  EXPECT_EQ(last, (std::vector<int>{1, 3, 2})) << "Apply, Revert, Exit";
}

TEST(SettingsTemplate, StylesThatShapeBehaviour) {
  const fw::DialogTemplate* d = res::program_resources().dialog(res::kSettingsDialog);
  ASSERT_NE(d, nullptr);
  // Dereferences the lookup at once, so it may be given only ids that the template holds.
  auto style = [d](int id) { return fw::find_control(*d, id)->style; };
  // Number displays are read-only and borderless; the exit-time box takes digits and no scrolling.
  for (int id : {1009, 1017, 1010, 1012, 1013}) {
    EXPECT_TRUE(style(id) & ES_READONLY) << id;
    EXPECT_FALSE(style(id) & WS_BORDER) << id;
  }
  // The mask names five styles and the expected value three, so ES_READONLY and ES_AUTOHSCROLL
  // must be clear. Styles outside the mask are not judged here.
  EXPECT_EQ(style(1025) & (ES_NUMBER | ES_RIGHT | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL),
            ES_NUMBER | ES_RIGHT | WS_BORDER);
  // WS_GROUP starts a new group at each of these, and the arrow keys move the focus only within a
  // group.
  for (int id : {1008, 1016, 1018, 1006, 1015, 1007, 1011, 1, 3, 2}) EXPECT_TRUE(style(id) & WS_GROUP) << id;
  EXPECT_TRUE(style(1) & WS_DISABLED) << "Apply starts disabled";
  EXPECT_FALSE(style(3) & WS_DISABLED);
  // The button type is a number in the low bits, not a set of flags, and BS_PUSHBUTTON is 0. It
  // therefore has to be masked out and compared; testing a bit could not recognise it.
  EXPECT_EQ(style(2) & BS_TYPEMASK, BS_DEFPUSHBUTTON) << "Exit, not Apply, is the default button";
  EXPECT_EQ(style(1) & BS_TYPEMASK, BS_PUSHBUTTON);
  // CBS_DROPDOWNLIST is made of two bits, which other combo box types have singly, so only an
  // equality identifies it. CBS_SORT is in the mask to require that it is absent.
  EXPECT_EQ(style(1024) & (CBS_DROPDOWNLIST | CBS_SORT), CBS_DROPDOWNLIST) << "unsorted: the index is the mode";
  for (int id : {1003, 1004}) EXPECT_TRUE(style(id) & BS_LEFTTEXT) << id;
  for (int id : {1021, 1022}) {
    // SS_NOTIFY makes a static control report clicks to its parent; without it the swatches would
    // be silent.
    EXPECT_EQ(style(id) & (SS_BITMAP | SS_NOTIFY), SS_BITMAP | SS_NOTIFY) << id;
    EXPECT_EQ(fw::find_control(*d, id)->ex_style, WS_EX_STATICEDGE) << id;
  }
}

TEST(SettingsTemplate, TheGridListIsFilledInModeOrder) {
  const fw::DialogTemplate* d = res::program_resources().dialog(res::kSettingsDialog);
  ASSERT_NE(d, nullptr);
  const char* modes[] = {"no grid", "standard", "sharp"};
  // Checked before the first three entries are indexed.
  ASSERT_GE(d->init_entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // Position carries meaning here: entry 1, "standard", becomes list index 1 and so mode 1.
    // Swapping two entries would change what a stored mode stands for.
    EXPECT_EQ(d->init_entries[i].control_id, 1024);
    EXPECT_EQ(d->init_entries[i].message, 0x0403u) << "the initialisation data's add-string code";
    EXPECT_STREQ(d->init_entries[i].text, modes[i]);
  }
}

}  // namespace

namespace {

TEST(SettingsTemplate, TheSizeListIsFilledInScaleOrderAfterTheGridList) {
  const fw::DialogTemplate* d = res::program_resources().dialog(res::kSettingsDialog);
  ASSERT_NE(d, nullptr);
  const char* sizes[] = {"Automatic", "1\u00D7", "2\u00D7", "3\u00D7", "4\u00D7"};
  // Three entries for the grid list and five for this one. The exact count makes indexes 3 to 7
  // valid and rules out entries for other lists.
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
    // The list itself is recognised by address, which works because find_control returns a pointer
    // into the same controls that the loop walks.
    if (&c == size || !(c.style & WS_VISIBLE)) continue;
    const int closed_height = 12;  // a drop-down list's template height counts its open list
    const int c_height = c.kind == K::combobox ? closed_height : c.h;
    // Two rectangles are clear of each other if one lies wholly to the left, to the right, above
    // or below; one of the four is enough, and touching edges count as clear.
    const bool apart =
        c.x + c.w <= size->x || size->x + size->w <= c.x || c.y + c_height <= size->y || size->y + closed_height <= c.y;
    EXPECT_TRUE(apart) << "overlaps the control at " << c.x << "," << c.y;
  }
}

}  // namespace
