// The Windows backend's platform-free parts: the in-memory dialog templates read back word
// by word, the command line after the program name, and the routing of sent messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/win_types.h"
#include "platform/win32/command_line.h"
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

std::uint16_t expected_class(res::ControlKind kind) {
  switch (kind) {
    case res::ControlKind::edittext: return 0x0081;
    case res::ControlKind::scrollbar: return 0x0084;
    case res::ControlKind::combobox: return 0x0085;
    case res::ControlKind::ltext:
    case res::ControlKind::picture: return 0x0082;
    default: return 0x0080;
  }
}

void expect_template_matches(const res::DialogTemplate& dialog) {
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
  for (const res::ControlTemplate& c : dialog.controls) {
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
    const res::DialogTemplate* dialog = res::find_dialog(id);
    ASSERT_NE(dialog, nullptr) << id;
    expect_template_matches(*dialog);
  }
}

TEST(DialogTemplateLayout, PadsBeforeItemsWhateverTheTextLengths) {
  // Texts of odd and even lengths put each item at every possible word offset.
  static constexpr res::ControlTemplate controls[] = {
      {7, res::ControlKind::pushbutton, "ab", 1, 2, 3, 4, WS_CHILD | WS_VISIBLE, 0},
      {-1, res::ControlKind::ltext, "abc", -5, 6, 7, 8, WS_CHILD, 0x200},
      {9, res::ControlKind::scrollbar, "", 0, 0, 10, 10, WS_CHILD, 0},
      {10, res::ControlKind::picture, "x", 0, 0, 10, 10, WS_CHILD, 0},
  };
  for (const char* caption : {"", "a", "ab", "abc"}) {
    const res::DialogTemplate dialog{500, WS_POPUP | DS_SETFONT, 3, 4, 50, 60, caption, 8, "MS Sans Serif",
                                     controls, {}};
    SCOPED_TRACE(caption);
    expect_template_matches(dialog);
  }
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
