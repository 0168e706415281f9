// The Windows backend's platform-free parts: the in-memory dialog templates read back word
// by word, the dialog-unit arithmetic of a new DPI, the command line after the program name,
// and the routing of sent messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/win_types.h"
#include "platform/win32/command_line.h"
#include "platform/win32/dialog_scaling.h"
#include "platform/win32/dialog_template.h"
#include "platform/win32/message_routing.h"
#include "res/resources.h"

namespace {

using platform::win32::build_dialog_template;

// Reads a template the way the system does, independently of how it was written.
class TemplateReader {
 public:
  explicit TemplateReader(const std::vector<std::uint16_t>& words) : w_(words) {}
  std::uint16_t word() {
    EXPECT_LT(at_, w_.size()) << "read past the end of the template";
    return at_ < w_.size() ? w_[at_++] : 0;
  }
  std::uint32_t dword() {
    const std::uint32_t lo = word();
    return lo | (static_cast<std::uint32_t>(word()) << 16);
  }
  int coord() { return static_cast<std::int16_t>(word()); }
  std::string text() {
    std::string s;
    for (std::uint16_t c = word(); c != 0; c = word()) s += static_cast<char>(c);
    return s;
  }
  void align() {
    if (at_ % 2) ++at_;
  }
  std::size_t at() const { return at_; }
  bool done() const { return at_ == w_.size(); }

 private:
  const std::vector<std::uint16_t>& w_;
  std::size_t at_ = 0;
};

std::uint16_t expected_class(fw::ControlKind kind) {
  switch (kind) {
    case fw::ControlKind::edittext: return 0x0081;
    case fw::ControlKind::scrollbar: return 0x0084;
    case fw::ControlKind::combobox: return 0x0085;
    case fw::ControlKind::ltext:
    case fw::ControlKind::picture: return 0x0082;
    default: return 0x0080;
  }
}

void expect_template_matches(const fw::DialogTemplate& dialog) {
  SCOPED_TRACE("template " + std::to_string(dialog.id));
  const auto words = build_dialog_template(dialog);
  TemplateReader r(words);
  EXPECT_EQ(r.dword(), dialog.style);
  const bool sysmodal = (dialog.style & DS_SYSMODAL) != 0;
  EXPECT_EQ(r.dword(), sysmodal ? 0x8u : 0u) << "DS_SYSMODAL windows are topmost";
  EXPECT_EQ(r.word(), dialog.controls.size());
  EXPECT_EQ(r.coord(), dialog.x);
  EXPECT_EQ(r.coord(), dialog.y);
  EXPECT_EQ(r.coord(), dialog.w);
  EXPECT_EQ(r.coord(), dialog.h);
  EXPECT_EQ(r.word(), 0) << "menu";
  EXPECT_EQ(r.word(), 0) << "class";
  EXPECT_EQ(r.text(), dialog.caption ? dialog.caption : "");
  ASSERT_TRUE(dialog.style & DS_SETFONT);
  EXPECT_EQ(r.word(), 8);
  EXPECT_EQ(r.text(), "MS Sans Serif");
  for (const fw::ControlTemplate& c : dialog.controls) {
    SCOPED_TRACE("control " + std::to_string(c.id) + " " + (c.text ? c.text : ""));
    r.align();
    EXPECT_EQ(r.at() % 2, 0u) << "items start on a DWORD boundary";
    EXPECT_EQ(r.dword(), c.style);
    EXPECT_EQ(r.dword(), c.ex_style);
    EXPECT_EQ(r.coord(), c.x);
    EXPECT_EQ(r.coord(), c.y);
    EXPECT_EQ(r.coord(), c.w);
    EXPECT_EQ(r.coord(), c.h);
    EXPECT_EQ(r.word(), static_cast<std::uint16_t>(c.id)) << "an id of -1 is the no-id word 0xFFFF";
    EXPECT_EQ(r.word(), 0xFFFF) << "class given by atom";
    EXPECT_EQ(r.word(), expected_class(c.kind));
    EXPECT_EQ(r.text(), c.text ? c.text : "");
    EXPECT_EQ(r.word(), 0) << "no creation data";
  }
  EXPECT_TRUE(r.done()) << "nothing after the last control";
}

TEST(DialogTemplateLayout, EveryProgramTemplateReadsBackAsItsTable) {
  for (const int id : {res::kSaverWindow, res::kPreviewWindow, res::kSettingsDialog}) {
    const fw::DialogTemplate* dialog = res::program_resources().dialog(id);
    ASSERT_NE(dialog, nullptr) << id;
    expect_template_matches(*dialog);
  }
}

TEST(DialogTemplateLayout, PadsBeforeItemsWhateverTheTextLengths) {
  // Texts of odd and even lengths put each item at every possible word offset.
  static constexpr fw::ControlTemplate controls[] = {
      {7, fw::ControlKind::pushbutton, "ab", 1, 2, 3, 4, WS_CHILD | WS_VISIBLE, 0},
      {-1, fw::ControlKind::ltext, "abc", -5, 6, 7, 8, WS_CHILD, 0x200},
      {9, fw::ControlKind::scrollbar, "", 0, 0, 10, 10, WS_CHILD, 0},
      {10, fw::ControlKind::picture, "x", 0, 0, 10, 10, WS_CHILD, 0},
  };
  for (const char* caption : {"", "a", "ab", "abc"}) {
    const fw::DialogTemplate dialog{500, WS_POPUP | DS_SETFONT, 3, 4, 50, 60, caption, 8, "MS Sans Serif", controls};
    SCOPED_TRACE(caption);
    expect_template_matches(dialog);
  }
}

TEST(DialogScaling, MulDivRoundsHalvesAwayFromZero) {
  using platform::mul_div;
  struct Case {
    int a, b, c, expected;
  };
  // Worked by hand: the exact quotient, then the nearest integer, halves away from zero.
  static constexpr Case cases[] = {{7, 12, 4, 21},
                                   {12, 23, 8, 35},
                                   {177, 6, 4, 266},
                                   {222, 13, 8, 361},
                                   {1, 1, 3, 0},
                                   {2, 1, 3, 1},
                                   {-3, 5, 2, -8},
                                   {3, -5, 2, -8},
                                   {-3, -5, 2, 8},
                                   {5, 3, -2, -8},
                                   {46341, 46341, 2, 1073744141}};  // 2147488281 / 2: the product overflows 32 bits
  for (const Case& c : cases) EXPECT_EQ(mul_div(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

TEST(DialogScaling, FontHeightAndBaseUnitsAtADpi) {
  using platform::base_units;
  using platform::win32::font_height;
  // 8 points are 8/72 inch: 10.67, 13.33, 16 and 21.33 pixels at 96, 120, 144 and 192 DPI.
  EXPECT_EQ(font_height(8, 96), -11);
  EXPECT_EQ(font_height(8, 120), -13);
  EXPECT_EQ(font_height(8, 144), -16);
  EXPECT_EQ(font_height(8, 192), -21);
  // The average width is the 52 letters' extent over 52, rounded: 311 / 52 = 5.98 -> 6,
  // 338 / 52 = 6.5 -> 7, 623 / 52 = 11.98 -> 12; the height is the font's.
  struct Case {
    int letters, height, x;
  };
  static constexpr Case cases[] = {{286, 13, 6}, {311, 13, 6}, {337, 13, 6}, {338, 13, 7}, {623, 23, 12}};
  for (const Case& c : cases) {
    const platform::DialogUnits u = base_units(c.letters, c.height);
    EXPECT_EQ(u.base_x, c.x) << c.letters;
    EXPECT_EQ(u.base_y, c.height) << c.letters;
  }
}

TEST(DialogScaling, TheSettingsDialogTwiceAsLargeAt192Dpi) {
  using platform::win32::to_pixels;
  const fw::DialogTemplate* dialog = res::program_resources().dialog(res::kSettingsDialog);
  ASSERT_NE(dialog, nullptr);
  // The client area, 177 x 222 units: 265.5 x 360.75 pixels at 6 x 13, 531 x 638.25 at 12 x 23.
  const platform::win32::PixelRect at96 = to_pixels(0, 0, dialog->w, dialog->h, platform::DialogUnits{6, 13});
  EXPECT_EQ(at96.w, 266);
  EXPECT_EQ(at96.h, 361);
  const platform::win32::PixelRect at192 = to_pixels(0, 0, dialog->w, dialog->h, platform::DialogUnits{12, 23});
  EXPECT_EQ(at192.w, 531);
  EXPECT_EQ(at192.h, 638);
  // Each value on its own, not the far edge: the Exit button at (122, 201), 42 x 14 units.
  const fw::ControlTemplate* exit_button = fw::find_control(*dialog, 2);
  ASSERT_NE(exit_button, nullptr);
  const platform::win32::PixelRect exit_rect =
      to_pixels(exit_button->x, exit_button->y, exit_button->w, exit_button->h, platform::DialogUnits{12, 23});
  EXPECT_EQ(exit_rect.x, 366);  // 122 * 3
  EXPECT_EQ(exit_rect.y, 578);  // 201 * 23 / 8 = 577.875
  EXPECT_EQ(exit_rect.w, 126);  // 42 * 3
  EXPECT_EQ(exit_rect.h, 40);   // 14 * 23 / 8 = 40.25
}

TEST(CommandLine, TheArgumentsAreWhatFollowsTheProgramName) {
  struct Case {
    const char* line;
    const char* arguments;
  };
  const Case cases[] = {
      {R"("C:\Program Files\veltrane.scr" /p 1234)", "/p 1234"},
      {R"(C:\WINDOWS\veltrane.scr /c:1234)", "/c:1234"},
      {R"(veltrane.scr /S)", "/S"},
      {"veltrane.scr", ""},
      {R"("veltrane.scr")", ""},
      {"", ""},
      {"veltrane.scr \t  /s  ", "/s  "},
      {"veltrane.scr\t-a", "-a"},
      {R"("C:\a b\v.scr"/s /c)", "/c"},  // text stuck to a quoted name is part of the name
      {R"("unterminated /s)", ""},
      {R"("a b.scr"   )", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::win32::arguments_after_program(c.line), c.arguments) << "[" << c.line << "]";
}

TEST(MessageRouting, SentMessagesReachTheProgramTheWayItExpects) {
  using platform::win32::Delivery;
  using platform::win32::route_message;
  using platform::win32::WindowRole;
  struct Case {
    WindowRole role;
    UINT message;
    bool from_pump;
    Delivery delivery;
  };
  const Case cases[] = {
      // What the program's pump dispatches always goes to the program.
      {WindowRole::rain, WM_KEYDOWN, true, Delivery::program},
      {WindowRole::rain, WM_COMMAND, true, Delivery::program},
      {WindowRole::dialog, WM_PAINT, true, Delivery::program},
      {WindowRole::dialog, WM_HSCROLL, true, Delivery::program},
      // A command sent to a rain window is queued, where the run loop's exit test sees it.
      {WindowRole::rain, WM_COMMAND, false, Delivery::post},
      {WindowRole::rain, WM_SYSCOMMAND, false, Delivery::post},
      // So is a new screen layout, which the system sends to every top-level window.
      {WindowRole::rain, WM_DISPLAYCHANGE, false, Delivery::post},
      {WindowRole::rain, WM_DISPLAYCHANGE, true, Delivery::program},
      {WindowRole::dialog, WM_DISPLAYCHANGE, false, Delivery::system},
      {WindowRole::rain, WM_MOVE, false, Delivery::system},
      {WindowRole::rain, WM_PAINT, false, Delivery::system},
      {WindowRole::rain, WM_HSCROLL, false, Delivery::system},
      // The dialog's notifications are queued for the program's pump as well.
      {WindowRole::dialog, WM_COMMAND, false, Delivery::post},
      {WindowRole::dialog, WM_HSCROLL, false, Delivery::post},
      {WindowRole::dialog, WM_MOVE, false, Delivery::post},
      {WindowRole::dialog, WM_SYSCOMMAND, false, Delivery::system},
      {WindowRole::dialog, WM_PAINT, false, Delivery::system},
  };
  for (const Case& c : cases)
    EXPECT_EQ(route_message(c.role, c.message, c.from_pump), c.delivery)
        << "role " << static_cast<int>(c.role) << " message 0x" << std::hex << c.message << " from pump "
        << c.from_pump;
}

}  // namespace
