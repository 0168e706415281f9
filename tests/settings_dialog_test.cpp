// The settings dialog driven as the user drives it: the headless controls post the messages
// that clicks, drags, keys and typing produce, and the run loop's message pump handles them.
#include <gtest/gtest.h>

#include "tests/support/dialog_fixture.h"

namespace {

// The record goes into the store before the dialog opens, so the expected positions, texts and
// checks below are the stored values themselves. A maximum and its minimum share one label: a
// length of 12 with a lowest length of 4 reads "12/4".
TEST_F(DialogTest, OpensWithWhatIsStoredAndNothingPending) {
  const SaverSettings s = stored_record();
  store(s);
  open_dialog();
  // The bars for counts, lengths and speeds start at 1, while the two percentage-like ranges start
  // at 0. The seven expected positions all differ, so a value loaded into the wrong bar cannot
  // pass unnoticed.
  struct Bar {
    int id, min, max, pos;
  } bars[] = {{dlg::kCountBar, 1, 400, 37},   {dlg::kLengthBar, 1, 200, 12},  {dlg::kLengthLowBar, 1, 200, 4},
              {dlg::kSpeedBar, 1, 200, 30},   {dlg::kSpeedLowBar, 1, 200, 6}, {dlg::kBoldBar, 0, 100, 45},
              {dlg::kChangingBar, 0, 100, 77}};
  for (const Bar& b : bars) {
    const auto& c = *control(b.id).control;
    EXPECT_EQ(c.range_min, b.min) << b.id;
    EXPECT_EQ(c.range_max, b.max) << b.id;
    EXPECT_EQ(c.position, b.pos) << b.id;
  }
  struct Text {
    int id;
    const char* text;
  } texts[] = {{dlg::kCountText, "37"}, {dlg::kLengthText, "12/4"}, {dlg::kSpeedText, "30/6"},
               {dlg::kBoldText, "45"},  {dlg::kChangingText, "77"}, {dlg::kExitTime, "90"}};
  for (const Text& t : texts) EXPECT_EQ(text(t.id), t.text) << t.id;
  struct Check {
    int id, state;
  } checks[] = {{dlg::kSmallFont, 0}, {dlg::kFirstBold, 0}, {dlg::kFirstChanging, 1}, {dlg::kMultiMonitor, 0}};
  for (const Check& c : checks) EXPECT_EQ(control(c.id).control->check, c.state) << c.id;
  const auto& grid = *control(dlg::kGridList).control;
  EXPECT_EQ(grid.items, (std::vector<std::string>{"no grid", "standard", "sharp"}));
  // The stored grid number doubles as the list index, so 2 selects "sharp".
  EXPECT_EQ(grid.selection, 2);
  EXPECT_EQ(control(dlg::kGridList).rect.height(), 90) << "the list's height includes its dropped-down part";

  // Filling the exit-time box ran its change handler, yet nothing is pending afterwards.
  EXPECT_EQ(saver_settings, s);
  EXPECT_FALSE(enabled(dlg::kApply));
  EXPECT_FALSE(enabled(dlg::kRevert));
  EXPECT_TRUE(focused(dlg::kExit));
  EXPECT_EQ(backend().foreground(), dialog());
  EXPECT_TRUE(settings_dialog.IsWindowVisible());
}

// Drives single scroll messages from a known start and compares the bar, the settings record and
// the label. Nothing is stored here, so Apply is the button to check: Revert stays disabled
// without a stored set, even with changes pending.
TEST_F(DialogTest, ScrollCodesMoveTheBarByTheirRuleWithinItsRange) {
  struct Case {
    int bar;
    int start;
    unsigned code;
    int thumb;
    int expected;
  };
  // A page step goes to the next multiple of five in its direction rather than adding five: from
  // 23, left gives 20 and right gives 25, while from 25 they give 20 and 30. The result is then
  // held within the bar's range, so 398 goes to 400 and stays there on the next page right. A
  // tracked thumb position is limited the same way, 900 becoming 100 on a bar that ends at 100.
  const Case cases[] = {
      {dlg::kBoldBar, 25, SB_PAGELEFT, 0, 20},        {dlg::kBoldBar, 25, SB_PAGERIGHT, 0, 30},
      {dlg::kBoldBar, 23, SB_PAGELEFT, 0, 20},        {dlg::kBoldBar, 23, SB_PAGERIGHT, 0, 25},
      {dlg::kBoldBar, 1, SB_PAGELEFT, 0, 0},          {dlg::kBoldBar, 0, SB_PAGELEFT, 0, 0},        // computes -5
      {dlg::kSpeedLowBar, 1, SB_PAGELEFT, 0, 1},                                                    // computes 0
      {dlg::kCountBar, 398, SB_PAGERIGHT, 0, 400},    {dlg::kCountBar, 400, SB_PAGERIGHT, 0, 400},  // computes 405
      {dlg::kCountBar, 50, SB_LINELEFT, 0, 49},       {dlg::kCountBar, 50, SB_LINERIGHT, 0, 51},
      {dlg::kCountBar, 1, SB_LINELEFT, 0, 1},         {dlg::kBoldBar, 100, SB_LINERIGHT, 0, 100},
      {dlg::kChangingBar, 10, SB_THUMBTRACK, 63, 63}, {dlg::kChangingBar, 10, SB_THUMBTRACK, 900, 100},
      {dlg::kLengthBar, 30, SB_THUMBTRACK, 0, 1},
  };
  struct Shown {
    int bar, text;
    std::int32_t SaverSettings::*field;
  };
  // Ties each tested bar to the field it feeds. Speed and length labels hold two numbers, so the
  // loop below compares label text for the single-value bars and leaves the paired format to the
  // maximum and minimum test.
  const Shown shown[] = {{dlg::kCountBar, dlg::kCountText, &SaverSettings::lines_cnt},
                         {dlg::kBoldBar, dlg::kBoldText, &SaverSettings::lines_bold},
                         {dlg::kChangingBar, dlg::kChangingText, &SaverSettings::lines_changing},
                         {dlg::kSpeedLowBar, dlg::kSpeedText, &SaverSettings::lines_speed_low},
                         {dlg::kLengthBar, dlg::kLengthText, &SaverSettings::lines_len_hi}};
  open_dialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bar " << c.bar << " from " << c.start << " code " << c.code);
    // Tracking the thumb to the start value is itself a change that enables Apply. The buttons are
    // therefore cleared and the mark set afterwards, so that the checks below can be met by the
    // tested scroll alone.
    scroll(c.bar, SB_THUMBTRACK, c.start);
    ASSERT_EQ(position(c.bar), c.start);
    settings_dialog.UpdateButtons(false);
    mark();
    scroll(c.bar, c.code, c.thumb);
    EXPECT_EQ(position(c.bar), c.expected);
    for (const Shown& s : shown) {
      if (s.bar != c.bar) continue;
      EXPECT_EQ(saver_settings.*s.field, c.expected);
      if (s.text == dlg::kCountText || s.text == dlg::kBoldText || s.text == dlg::kChangingText) {
        EXPECT_EQ(text(s.text), std::to_string(c.expected));
      }
    }
    EXPECT_TRUE(relaid_out());
    EXPECT_TRUE(enabled(dlg::kApply));
  }
}

// Guards against a handler that works from a position it read before the re-layout. If a nested
// step's result were overwritten by the outer one, three steps right would end short of start + 3.
TEST_F(DialogTest, StepsQueuedBehindEachOtherAllTakeEffect) {
  // The first step's re-layout processes the second one inside it.
  open_dialog();
  const int start = position(dlg::kCountBar);
  // The steps are posted without pumping in between, so the later ones are already waiting when
  // the first is handled.
  for (int i = 0; i < 3; ++i) backend().post_scroll(item(dlg::kCountBar), SB_LINERIGHT);
  pump();
  EXPECT_EQ(position(dlg::kCountBar), start + 3);
  EXPECT_EQ(saver_settings.lines_cnt, start + 3);
  EXPECT_EQ(text(dlg::kCountText), std::to_string(start + 3));
}

// Checks the rule that a minimum never ends up above its maximum: the bar being moved wins and its
// partner follows. Equality is allowed, so moving the maximum from 40 to 12 leaves 12/12, while 7
// pulls the minimum down and gives 7/7.
TEST_F(DialogTest, AMaximumBelowItsMinimumDragsItDownAndAMinimumAboveItsMaximumDragsItUp) {
  struct Pair {
    int max_bar, min_bar, text;
    std::int32_t SaverSettings::*max_field;
    std::int32_t SaverSettings::*min_field;
  };
  const Pair pairs[] = {
      {dlg::kSpeedBar, dlg::kSpeedLowBar, dlg::kSpeedText, &SaverSettings::lines_speed,
       &SaverSettings::lines_speed_low},
      {dlg::kLengthBar, dlg::kLengthLowBar, dlg::kLengthText, &SaverSettings::lines_len_hi,
       &SaverSettings::lines_len_low},
  };
  struct Case {
    bool move_max;
    int to;
    int max, min;  // afterwards, starting from 40/12
  };
  // Each direction is tried just past the partner, exactly on it or just short of it. Moving the
  // minimum to 41 raises the maximum to 41, and 39 leaves it at 40. For the maximum, 13 is the
  // first value that leaves the minimum at 12 alone.
  const Case cases[] = {{true, 7, 7, 7},     {true, 12, 12, 12},  {true, 13, 13, 12},
                        {false, 41, 41, 41}, {false, 40, 40, 40}, {false, 39, 40, 39}};
  open_dialog();
  for (const Pair& p : pairs)
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "bars " << p.max_bar << "/" << p.min_bar << (c.move_max ? " max" : " min")
                                      << " to " << c.to);
      // These two drags restore 40/12 whatever the previous case left. From 41/41, for example,
      // the maximum going to 40 takes the minimum along to 40/40, and the second drag then gives
      // 40/12.
      drag(p.max_bar, 40);
      drag(p.min_bar, 12);
      ASSERT_EQ(text(p.text), "40/12");
      drag(c.move_max ? p.max_bar : p.min_bar, c.to);
      EXPECT_EQ(position(p.max_bar), c.max);
      EXPECT_EQ(position(p.min_bar), c.min);
      EXPECT_EQ(saver_settings.*p.max_field, c.max);
      EXPECT_EQ(saver_settings.*p.min_field, c.min);
      EXPECT_EQ(text(p.text), std::to_string(c.max) + "/" + std::to_string(c.min));
    }
}

// Separates two effects of a scroll message: enabling the buttons happens for any of these codes,
// but reading the controls and restarting the rain depends on the bar having a new position to
// take.
TEST_F(DialogTest, CodesThatMoveNothingEnableTheButtonsButReadAndRestartNothing) {
  store(stored_record());
  open_dialog();
  for (unsigned code : {SB_THUMBPOSITION, SB_LEFT, SB_RIGHT, SB_ENDSCROLL}) {
    SCOPED_TRACE(code);
    settings_dialog.UpdateButtons(false);
    // The record is deliberately put out of step with the bar, which still stands at 37. If 222
    // survives the message, the handler did not copy the controls into the record.
    saver_settings.lines_cnt = 222;  // a read of the controls would put 37 back
    mark();
    scroll(dlg::kCountBar, code, 300);
    EXPECT_EQ(position(dlg::kCountBar), 37);
    EXPECT_EQ(saver_settings.lines_cnt, 222);
    EXPECT_FALSE(relaid_out());
    EXPECT_TRUE(enabled(dlg::kApply));
    EXPECT_TRUE(enabled(dlg::kRevert));
  }
}

TEST_F(DialogTest, RevertIsOfferedOnlyWhileChangesArePendingAndSettingsAreStored) {
  for (bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "stored" : "nothing stored");
    // The framework calls SetUp once per test, so a loop that needs a fresh dialog for each pass
    // resets the state and calls it again itself. Without this the second pass would find the
    // settings stored by the first one's Apply.
    reset_program_state();
    SetUp();
    if (stored) store(stored_record());
    open_dialog();
    make_a_change();
    EXPECT_TRUE(enabled(dlg::kApply));
    // Pending changes alone are not enough for Revert: in the pass with nothing stored it must
    // stay disabled although Apply is enabled.
    EXPECT_EQ(enabled(dlg::kRevert), stored);
    click(dlg::kApply);
    EXPECT_FALSE(enabled(dlg::kApply));
    EXPECT_FALSE(enabled(dlg::kRevert));
    EXPECT_TRUE(focused(dlg::kExit));
    make_a_change();  // Apply has stored a set to go back to
    EXPECT_TRUE(enabled(dlg::kApply));
    EXPECT_TRUE(enabled(dlg::kRevert));
  }
}

// Changes most of the settings through their controls, then reads every value back from the store
// as decimal text. The two "changing" values are left alone and must still be written, as 77 and
// 1.
TEST_F(DialogTest, ApplyStoresAllSixteenValuesAndKeepsTheDialogOpen) {
  store(stored_record());
  open_dialog();
  drag(dlg::kCountBar, 123);
  drag(dlg::kLengthBar, 99);
  drag(dlg::kLengthLowBar, 33);
  drag(dlg::kSpeedBar, 150);
  drag(dlg::kSpeedLowBar, 60);
  drag(dlg::kBoldBar, 5);
  click(dlg::kFirstBold);
  click(dlg::kSmallFont);
  click(dlg::kMultiMonitor);
  ASSERT_TRUE(backend().user_select(item(dlg::kGridList), 0));
  pump();
  ASSERT_TRUE(backend().user_select(item(dlg::kSizeList), 2));
  pump();
  // Two backspaces remove the stored "90" before the 7 is typed, so the timeout becomes 7 and not
  // 907.
  type("\b\b7");
  // The answer has to be scripted before the click, because the chooser opens and closes while the
  // click is being handled.
  backend().script_color_choice(RGB(1, 2, 3));
  click(dlg::kColorSwatch);
  backend().script_color_choice(RGB(4, 5, 6));
  click(dlg::kBackgroundSwatch);
  // Counted only now, since the font, size and colour changes above have already rebuilt the
  // strips. The later comparison then measures Apply's own rebuild.
  const long before = preparations();
  mark();
  click(dlg::kApply);

  // Colours are stored as one number with red in the lowest byte: RGB(1, 2, 3) is 1 + 2 * 256 + 3
  // * 65536 = 197121, and RGB(4, 5, 6) is 394500 by the same sum.
  const std::pair<const char*, const char*> expected[] = {
      {"lines_cnt", "123"},      {"lines_len_hi", "99"},
      {"lines_len_low", "33"},   {"lines_speed", "150"},
      {"lines_speed_low", "60"}, {"lines_bold", "5"},
      {"lines_changing", "77"},  {"lines_grid", "0"},
      {"lines_fbold", "1"},      {"lines_fchanging", "1"},
      {"lines_multimon", "1"},   {"lines_font", "1"},
      {"lines_color", "197121"}, {"lines_background", "394500"},
      {"lines_timeout", "7"},    {"lines_scale", "2"},
  };
  for (const auto& [name, value] : expected)
    EXPECT_EQ(backend().memory_store().read_value(settings_key, name).value_or("<none>"), value) << name;
  EXPECT_EQ(saver_settings.lines_cnt, 123);
  EXPECT_EQ(saver_settings.lines_timeout, 7u);
  EXPECT_GT(preparations(), before) << "Apply rebuilds the strips";
  EXPECT_TRUE(relaid_out());
  EXPECT_TRUE(settings_dialog.IsWindowVisible());
  EXPECT_EQ(dialog_state, DialogState::open);
  EXPECT_TRUE(focused(dlg::kExit));
  EXPECT_EQ(fw::to_colorref(control(dlg::kBackgroundSwatch).surface.pixel(10, 10)), RGB(4, 5, 6))
      << "swatches drawn after Apply";
}

// A save that fails must leave the record, the controls and the pending state as they were, so
// that the same Apply can be repeated once the store accepts writes. The store is made read-only
// after the changes, which leaves 37 there while the record holds 200.
TEST_F(DialogTest, AFailedSaveSaysWhyAndKeepsTheUnsavedChangesForAnotherApply) {
  store(stored_record());
  open_dialog();
  drag(dlg::kCountBar, 200);
  backend().script_color_choice(RGB(1, 2, 3));
  click(dlg::kColorSwatch);
  backend().memory_store().set_read_only(true);
  click(dlg::kApply);
  ASSERT_EQ(backend().message_boxes().size(), 1u);
  const std::string said = backend().message_boxes()[0].text;
  EXPECT_NE(said.find("could not be saved"), std::string::npos) << said;
  EXPECT_NE(said.find("read-only"), std::string::npos) << "the reason: " << said;
  // Nothing the user chose is lost: not the record, not the controls, not the colour.
  EXPECT_EQ(saver_settings.lines_cnt, 200);
  EXPECT_EQ(saver_settings.lines_color, RGB(1, 2, 3));
  EXPECT_EQ(position(dlg::kCountBar), 200);
  EXPECT_TRUE(enabled(dlg::kApply));
  EXPECT_EQ(backend().memory_store().read_value(settings_key, "lines_cnt"), "37");

  backend().memory_store().set_read_only(false);
  click(dlg::kApply);
  // The list of message boxes keeps growing over the test, so a count still at 1 means the second
  // Apply raised no new one.
  EXPECT_EQ(backend().message_boxes().size(), 1u) << "the second Apply succeeds";
  EXPECT_EQ(backend().memory_store().read_value(settings_key, "lines_cnt"), "200");
  EXPECT_EQ(backend().memory_store().read_value(settings_key, "lines_color"), std::to_string(RGB(1, 2, 3)));
  EXPECT_FALSE(enabled(dlg::kApply));
}

TEST_F(DialogTest, RevertBringsBackTheStoredSettingsEverywhere) {
  const SaverSettings s = stored_record();
  store(s);
  open_dialog();
  // Going from 30 to 3 also takes the lowest speed from 6 to 3. Revert therefore has to restore
  // both bars, including one the user never touched.
  drag(dlg::kSpeedBar, 3);  // drags the lowest speed down as well
  click(dlg::kFirstBold);
  type("5");
  backend().script_color_choice(RGB(9, 9, 9));
  click(dlg::kColorSwatch);
  // Makes sure there is something to revert; otherwise the equality after the click would hold
  // even if Revert did nothing.
  ASSERT_NE(saver_settings, s);
  const long before = preparations();
  mark();
  click(dlg::kRevert);
  EXPECT_EQ(saver_settings, s);
  EXPECT_EQ(position(dlg::kSpeedBar), 30);
  EXPECT_EQ(position(dlg::kSpeedLowBar), 6);
  EXPECT_EQ(text(dlg::kSpeedText), "30/6");
  EXPECT_EQ(control(dlg::kFirstBold).control->check, 0);
  EXPECT_EQ(text(dlg::kExitTime), "90");
  EXPECT_GT(preparations(), before);
  EXPECT_TRUE(relaid_out());
  EXPECT_FALSE(enabled(dlg::kApply));
  EXPECT_FALSE(enabled(dlg::kRevert));
  EXPECT_TRUE(focused(dlg::kExit));
  // The swatch shows the stored glyph colour again.
  EXPECT_EQ(fw::to_colorref(control(dlg::kColorSwatch).surface.pixel(110, 10)), s.lines_color);
}

// The list index and the stored scale are the same number, with 0 standing for automatic. At
// factor 3 the 17-pixel cell becomes 51 pixels.
TEST_F(DialogTest, TheSizeListShowsTheStoredScaleAndResizesTheGlyphsAtOnce) {
  SaverSettings s = stored_record();  // large glyphs: a 17-pixel cell at factor 1
  s.lines_scale = 3;
  store(s);
  // Set before the dialog opens so that the automatic choice has a density to work from: 192 is
  // twice the usual 96 dots per inch, hence factor 2 and a 34-pixel cell.
  backend().set_dots_per_inch(192);
  open_dialog();
  const auto& size = *control(dlg::kSizeList).control;
  EXPECT_EQ(size.items, (std::vector<std::string>{"Automatic", "1\u00D7", "2\u00D7", "3\u00D7", "4\u00D7"}));
  EXPECT_EQ(size.selection, 3);
  EXPECT_EQ(cell_width, 51);

  // Each choice re-prepares the strips and re-lays the rain in cells of the new size.
  const struct {
    int index;
    int lines_scale;
    int cell;
  } choices[] = {{1, 1, 17}, {4, 4, 68}, {0, 0, 34} /* the desktop's 192 dots per inch */, {2, 2, 34}};
  for (const auto& c : choices) {
    SCOPED_TRACE(c.index);
    const long before = preparations();
    mark();
    ASSERT_TRUE(backend().user_select(item(dlg::kSizeList), c.index));
    pump();
    EXPECT_EQ(saver_settings.lines_scale, c.lines_scale);
    EXPECT_EQ(cell_width, c.cell);
    EXPECT_EQ(cell_height, c.cell);
    EXPECT_GT(preparations(), before);
    EXPECT_TRUE(relaid_out());
    EXPECT_TRUE(enabled(dlg::kApply));
    EXPECT_TRUE(enabled(dlg::kRevert));
  }
  // Revert has to restore the size in use as well as the number and the list: the cell goes from
  // 34 back to 51 pixels.
  click(dlg::kRevert);
  EXPECT_EQ(saver_settings.lines_scale, 3);
  EXPECT_EQ(control(dlg::kSizeList).control->selection, 3);
  EXPECT_EQ(cell_width, 51);
  EXPECT_FALSE(enabled(dlg::kApply));
}

// Pairs a swatch with the field its chooser sets, so the chooser tests can put both swatches
// through the same checks.
struct Swatch {
  int id;
  std::uint32_t SaverSettings::*field;
};
const Swatch kSwatches[] = {{dlg::kColorSwatch, &SaverSettings::lines_color},
                            {dlg::kBackgroundSwatch, &SaverSettings::lines_background}};

TEST_F(DialogTest, ACancelledChooserChangesNothing) {
  store(stored_record());
  open_dialog();
  for (const Swatch& sw : kSwatches)
    for (bool pending : {false, true}) {
      SCOPED_TRACE(testing::Message() << "swatch " << sw.id << (pending ? " pending" : " clean"));
      settings_dialog.UpdateButtons(pending);
      const SaverSettings before = saver_settings;
      const long prepared = preparations();
      mark();
      backend().script_color_choice(std::nullopt);
      click(sw.id);
      EXPECT_EQ(saver_settings, before);
      EXPECT_EQ(preparations(), prepared);
      EXPECT_FALSE(relaid_out());
      EXPECT_EQ(enabled(dlg::kApply), pending);
      EXPECT_EQ(enabled(dlg::kRevert), pending);
    }
}

// Confirming counts as a change even if the colour is the one already set, so each confirmation
// costs exactly one preparation of the strips and one restart of the rain.
TEST_F(DialogTest, AConfirmedChooserSetsItsColourAndRebuildsEvenWhenUnchanged) {
  open_dialog();
  for (const Swatch& sw : kSwatches) {
    SCOPED_TRACE(sw.id);
    const std::uint32_t same = saver_settings.*sw.field;
    // A braced list in a range-for needs a single element type, so the RGB result is cast to match
    // the field's type.
    for (std::uint32_t chosen : {same, static_cast<std::uint32_t>(RGB(10, 20, 30))}) {
      settings_dialog.UpdateButtons(false);
      const long prepared = preparations();
      mark();
      backend().script_color_choice(chosen);
      click(sw.id);
      EXPECT_EQ(saver_settings.*sw.field, chosen);
      EXPECT_EQ(preparations(), prepared + 1);
      EXPECT_TRUE(relaid_out());
      EXPECT_TRUE(enabled(dlg::kApply));
    }
  }
  EXPECT_EQ(fw::to_colorref(control(dlg::kBackgroundSwatch).surface.pixel(0, 0)), RGB(10, 20, 30));
  EXPECT_EQ(fw::to_colorref(control(dlg::kColorSwatch).surface.pixel(119, 19)), RGB(10, 20, 30));
}

// Neither chooser may remember custom colours, whether its own or the other's. Each opening hands
// back a table filled with RGB(7, 7, 7), and the next must again offer the built-in one: two
// greens followed by white for the glyphs, all black for the background.
TEST_F(DialogTest, EachChooserOpensOnItsColourWithItsOwnCustomColours) {
  store(stored_record());
  open_dialog();
  std::array<std::uint32_t, 16> defined{};
  defined.fill(RGB(7, 7, 7));  // what the user defines in one chooser is gone at the next
  const std::uint32_t white = RGB(255, 255, 255);
  std::array<std::uint32_t, 16> glyph_table{};
  glyph_table.fill(white);
  glyph_table[0] = RGB(0, 255, 100);
  glyph_table[1] = RGB(140, 255, 140);
  const std::array<std::uint32_t, 16> black{};
  // The glyph chooser opens twice in a row to show that its own edits are dropped, then the two
  // alternate to show that nothing passes between them. As the choices are cancelled, the initial
  // colours stay the stored ones throughout.
  struct Opening {
    int swatch;
    std::uint32_t initial;
    std::array<std::uint32_t, 16> offered;
  } openings[] = {{dlg::kColorSwatch, RGB(200, 40, 10), glyph_table},
                  {dlg::kColorSwatch, RGB(200, 40, 10), glyph_table},
                  {dlg::kBackgroundSwatch, RGB(0, 0, 30), black},
                  {dlg::kColorSwatch, RGB(200, 40, 10), glyph_table},
                  {dlg::kBackgroundSwatch, RGB(0, 0, 30), black}};
  for (const Opening& o : openings) {
    backend().script_color_choice(std::nullopt, defined);
    click(o.swatch);
  }
  const auto& requests = backend().color_requests();
  // Has to stop the test on a mismatch, because the loop below uses the index of a request to look
  // up its expected opening.
  ASSERT_EQ(requests.size(), std::size(openings));
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(requests[i].owner, dialog());
    EXPECT_EQ(requests[i].initial, openings[i].initial);
    EXPECT_TRUE(requests[i].initial_given);
    EXPECT_TRUE(requests[i].full_open);
    EXPECT_EQ(requests[i].custom, openings[i].offered);
  }
}

TEST_F(DialogTest, TheExitTimeBoxTakesDigitsOnlyAndRestartsNothing) {
  struct Case {
    const char* typed;
    const char* shown;
    std::uint32_t timeout;
  };
  // Typing goes on at the end of the stored "90", so "5" makes 905, and of "12345678" only 123
  // still fits. An empty box counts as 0. In the last case the surplus backspaces do nothing, and
  // the leading zeros stay in the box while the value is 12.
  const Case cases[] = {
      {"5", "905", 905},
      {"\b\b", "", 0},
      {"\b\b3x-4 ", "34", 34},
      {"12345678", "90123", 90123},  // the box is full at five digits
      {"\b\b\b\b\b00012", "00012", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    reset_program_state();
    SetUp();
    store(stored_record());
    open_dialog();
    mark();
    type(c.typed);
    EXPECT_EQ(text(dlg::kExitTime), c.shown);
    EXPECT_EQ(saver_settings.lines_timeout, c.timeout);
    EXPECT_TRUE(enabled(dlg::kApply));
    EXPECT_TRUE(enabled(dlg::kRevert));
    // The timeout has no part in how the rain is drawn, so typing makes the change pending without
    // a re-layout.
    EXPECT_FALSE(relaid_out());
  }
}

// These changes reach the record and restart the rain without waiting for Apply. Only the font
// choice also needs new strips, which is why its case expects one more preparation and the others
// none.
TEST_F(DialogTest, OptionsAndTheGridListGoIntoTheRainAtOnce) {
  struct Case {
    int id;
    std::int32_t SaverSettings::*field;
    std::int32_t after;
    bool rebuilds;
  };
  const Case cases[] = {{dlg::kFirstBold, &SaverSettings::lines_fbold, 1, false},
                        {dlg::kMultiMonitor, &SaverSettings::lines_multimon, 1, false},
                        {dlg::kSmallFont, &SaverSettings::lines_font, 1, true},
                        {dlg::kGridList, &SaverSettings::lines_grid, 1, false}};
  store(stored_record());
  open_dialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    settings_dialog.UpdateButtons(false);
    const long prepared = preparations();
    mark();
    if (c.id == dlg::kGridList) {
      // The selection is still queued when the window is hidden and minimized, so it is the
      // handler run by pump() that has to make it visible again, and it must do so without
      // restoring it from its minimized state.
      ASSERT_TRUE(backend().user_select(item(c.id), 1));
      Window* d = backend().window(dialog());
      d->visible = false;
      d->minimized = true;
      pump();
      EXPECT_TRUE(d->visible) << "the selection shows the dialog again";
      EXPECT_TRUE(d->minimized) << "in its current state";
      d->minimized = false;
    } else {
      click(c.id);
    }
    EXPECT_EQ(saver_settings.*c.field, c.after);
    EXPECT_EQ(preparations(), prepared + (c.rebuilds ? 1 : 0));
    EXPECT_TRUE(relaid_out());
    EXPECT_TRUE(enabled(dlg::kApply));
    EXPECT_TRUE(enabled(dlg::kRevert));
  }
  EXPECT_EQ(cell_width, 14) << "the small sheet's pitch follows the check box";
  // The hidden controls cannot be reached, yet they carry their values.
  EXPECT_FALSE(backend().user_click(item(dlg::kFirstChanging)));
  EXPECT_FALSE(backend().user_scroll(item(dlg::kChangingBar), SB_LINERIGHT));
  EXPECT_EQ(saver_settings.lines_changing, 77);
  EXPECT_EQ(saver_settings.lines_fchanging, 1);
}

TEST_F(DialogTest, ControlsReadBackWithinTheirLimits) {
  // A flag stored as any non-zero number shows checked and reads back as 1; a list without a
  // selection reads as grid 0.
  SaverSettings s = stored_record();
  s.lines_fbold = 5;
  s.lines_multimon = -1;
  store(s);
  open_dialog();
  EXPECT_EQ(control(dlg::kFirstBold).control->check, 1);
  EXPECT_EQ(control(dlg::kMultiMonitor).control->check, 1);
  // Clearing the selection from code sends no change notification, so the record still holds grid
  // 2 at this point. The change made next causes the controls to be read, and the missing
  // selection then comes back as 0 rather than -1.
  SendDlgItemMessageA(dialog(), dlg::kGridList, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  make_a_change();
  EXPECT_EQ(saver_settings.lines_grid, 0);
  EXPECT_EQ(saver_settings.lines_fbold, 1);
  EXPECT_EQ(saver_settings.lines_multimon, 1);
}

TEST_F(DialogTest, MovingRestartsTheRainAndRepaintingRedrawsTheSwatches) {
  store(stored_record());
  open_dialog();
  mark();
  // WM_MOVE carries the new x in the low word and y in the high word, here 40 and 30.
  PostMessageA(dialog(), WM_MOVE, 0, static_cast<LPARAM>(MAKEWPARAM(40, 30)));
  pump();
  EXPECT_TRUE(relaid_out());
  EXPECT_FALSE(enabled(dlg::kApply)) << "a move is no change";

  for (int id : {dlg::kColorSwatch, dlg::kBackgroundSwatch}) {
    fw::Surface& s = control(id).surface;
    // Overwrites the swatches with a colour that neither setting uses, so the stored colours can
    // be found afterwards only if the paint handler drew them again.
    s.fill_rect(0, 0, s.width(), s.height(), 0xABCDEF);
  }
  const int paints = backend().paints(dialog());
  PostMessageA(dialog(), WM_PAINT, 0, 0);
  pump();
  EXPECT_EQ(backend().paints(dialog()), paints + 1);
  EXPECT_EQ(fw::to_colorref(control(dlg::kColorSwatch).surface.pixel(115, 5)), RGB(200, 40, 10));
  EXPECT_EQ(fw::to_colorref(control(dlg::kBackgroundSwatch).surface.pixel(5, 5)), RGB(0, 0, 30));
  EXPECT_FALSE(enabled(dlg::kApply));
}

// Leaving by any of these routes drops the unsaved count of 250: the store still says 37. Each
// pass needs a fresh dialog because the previous one has been closed.
TEST_F(DialogTest, EveryWayOutEndsTheDialogWithoutStoring) {
  enum class Way { exit_button, escape, enter_on_exit, close_box };
  for (Way way : {Way::exit_button, Way::escape, Way::enter_on_exit, Way::close_box}) {
    SCOPED_TRACE(static_cast<int>(way));
    reset_program_state();
    SetUp();
    store(stored_record());
    open_dialog();
    drag(dlg::kCountBar, 250);
    // Enter presses Exit here only if the drag has left the focus there, so that pass checks it
    // first. The other ways do not depend on the focus.
    ASSERT_TRUE(focused(dlg::kExit) || way != Way::enter_on_exit);
    switch (way) {
      case Way::exit_button: click(dlg::kExit); break;
      case Way::escape: backend().press_key(VK_ESCAPE); break;
      case Way::enter_on_exit: backend().press_key(VK_RETURN); break;
      case Way::close_box: PostMessageA(dialog(), WM_CLOSE, 0, 0); break;
    }
    pump();
    EXPECT_EQ(dialog_state, DialogState::exit_requested);
    EXPECT_FALSE(settings_dialog.IsWindowVisible());
    EXPECT_EQ(backend().memory_store().read_value(settings_key, "lines_cnt"), "37");
  }
}

TEST_F(DialogTest, EnterPressesTheFocusedPushButtonElseTheDefaultOne) {
  store(stored_record());
  open_dialog();
  make_a_change();
  ASSERT_TRUE(enabled(dlg::kRevert));
  // Revert is enabled at this point, as asserted above, so Enter has a working button to press.
  // Afterwards the focus is on Exit, which is why the second half moves it explicitly again.
  SetFocus(item(dlg::kRevert));
  backend().press_key(VK_RETURN);
  pump();
  EXPECT_EQ(dialog_state, DialogState::open) << "Enter on Revert reverts";
  EXPECT_EQ(saver_settings, stored_record());
  EXPECT_TRUE(focused(dlg::kExit));

  make_a_change();
  // A scroll bar is not a push button, so Enter falls through to the default one and the dialog
  // closes with the change still pending.
  SetFocus(item(dlg::kCountBar));
  backend().press_key(VK_RETURN);
  pump();
  EXPECT_EQ(dialog_state, DialogState::exit_requested) << "Enter elsewhere is Exit, the default button";
}

TEST_F(DialogTest, TabWalksTheVisibleEnabledTabStopsInTemplateOrder) {
  store(stored_record());
  open_dialog();
  make_a_change();
  // The change has enabled both Apply and Revert. Disabling Apply alone leaves a gap right among
  // the buttons that Tab has to step over, with Revert still a stop.
  EnableWindow(item(dlg::kApply), FALSE);
  // From Exit, the last stop, Tab wraps to the first; the disabled Apply and the hidden controls are passed over.
  const int order[] = {dlg::kCountBar, dlg::kLengthBar,    dlg::kLengthLowBar, dlg::kSpeedBar, dlg::kSpeedLowBar,
                       dlg::kBoldBar,  dlg::kFirstBold,    dlg::kSizeList,     dlg::kGridList, dlg::kSmallFont,
                       dlg::kExitTime, dlg::kMultiMonitor, dlg::kRevert,       dlg::kExit};
  ASSERT_TRUE(focused(dlg::kExit));
  for (int id : order) {
    backend().press_key(VK_TAB);
    pump();
    EXPECT_TRUE(focused(id)) << "expected " << id;
  }
  // Shift stays held until it is switched off. From Exit the walk now goes backwards, to Revert.
  backend().set_shift(true);
  backend().press_key(VK_TAB);
  pump();
  EXPECT_TRUE(focused(dlg::kRevert)) << "Shift+Tab goes back";
}

// Arrow keys step by one and the page keys by the multiple-of-five rule, so 50 goes to 55 or 45.
// Home and End arrive as the scroll codes for the two ends, which leave the bar alone but still
// enable Apply.
TEST_F(DialogTest, KeysOnAFocusedScrollBarStepItAndHomeAndEndMoveNothing) {
  struct Case {
    int key;
    int expected;  // from 50
  };
  const Case cases[] = {{VK_RIGHT, 51}, {VK_LEFT, 49},  {VK_DOWN, 51}, {VK_UP, 49},
                        {VK_NEXT, 55},  {VK_PRIOR, 45}, {VK_HOME, 50}, {VK_END, 50}};
  store(stored_record());
  open_dialog();
  SetFocus(item(dlg::kCountBar));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Returns the bar to 50 so that the cases do not build on each other. The drag enables Apply
    // too, so the buttons are cleared before the key is pressed.
    drag(dlg::kCountBar, 50);
    settings_dialog.UpdateButtons(false);
    backend().press_key(c.key);
    pump();
    EXPECT_EQ(position(dlg::kCountBar), c.expected);
    EXPECT_EQ(saver_settings.lines_cnt, c.expected);
    EXPECT_TRUE(enabled(dlg::kApply));
  }
}

}  // namespace
