// The settings dialog of the desktop program under its own X server: how it opens above the
// rain, a keyboard change that re-lays the rain, Apply writing the store file, Exit, and the
// colour swatches on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include "glyphs/colour_ramp.h"
#include "tests/support/expected_facts.h"
#include "x_harness.h"

namespace {

using e2e::milliseconds;

constexpr int kWidth = 1280, kHeight = 800;
constexpr int kPitch = 14;  // the small glyph sheet's cell

std::uint32_t pixel_of(COLORREF c) { return expected::pixel_of_colorref(c); }

class SettingsDialogSession : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    const bool wm = GetParam();
    const std::string missing = e2e::missing_tools(wm ? std::vector<std::string>{"Xvfb", "xdotool", "openbox"}
                                                      : std::vector<std::string>{"Xvfb", "xdotool"});
    if (!missing.empty()) GTEST_SKIP() << "missing: " << missing;
    if (!std::filesystem::exists(e2e::program())) GTEST_SKIP() << "program not built: " << e2e::program();
    ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight));
    if (wm) {
      ASSERT_TRUE(x_.start_openbox());
    }
  }

  int xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return e2e::run(args, x_.env(), milliseconds(10000));
  }
  // Keys go to the dialog in the order sent, and Qt moves the focus between its controls as
  // it takes each key, so a key needs no wait for the one before; open() waits for the focus.
  void key(const std::string& name) { ASSERT_EQ(xdotool({"key", name}), 0); }

  // Starts configuration mode and waits for the dialog; `dialog_` is then its client area.
  void open() {
    ASSERT_TRUE(program_.spawn({e2e::program().string()}, box_.env(x_), box_.root() / "program.log"));
    std::vector<unsigned long> found;
    ASSERT_TRUE(e2e::wait_until(
        [&] {
          found = x_.find_windows("Orvellan - settings");
          return found.size() == 1 && x_.geometry(found[0]) && x_.geometry(found[0])->viewable;
        },
        milliseconds(20000)))
        << log();
    dialog_ = *x_.geometry(found[0]);
    // The dialog is laid out in units of its font: its size tells them.
    units_ = e2e::units_of_dialog(dialog_.width, dialog_.height);
    ASSERT_GT(units_.base_x, 0) << "width " << dialog_.width << " is no whole number of units";
    ASSERT_GT(units_.base_y, 0) << "height " << dialog_.height << " is no whole number of units";
    // Without a window manager the keyboard can follow the pointer: keep it over the dialog.
    ASSERT_EQ(xdotool({"mousemove", std::to_string(dialog_.x + 130), std::to_string(dialog_.y + 130)}), 0);
    ASSERT_TRUE(e2e::wait_until([&] { return x_.focus_in(found[0]); }, milliseconds(20000)))
        << "the keyboard is not with the dialog";
    // Drawn: the buttons show their face (a window not yet drawn is black), and the always
    // enabled Exit its label.
    ASSERT_TRUE(e2e::wait_until(
        [&] {
          const int most = 30 * 10 / 2;
          return exit_label() > 10 && exit_label() < most && apply_label() < most && revert_label() < most;
        },
        milliseconds(20000)))
        << "the dialog is not drawn";
  }

  // Dark pixels in the middle of a push button: its label when enabled, none when greyed.
  int label_pixels(int x, int y) {
    const e2e::Pixels p = x_.screenshot(dialog_.x + du_x(x + 21) - 15, dialog_.y + du_y(y + 7) - 5, 30, 10);
    int dark = 0;
    for (std::uint32_t v : p.rgb) dark += ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) < 200;
    return dark;
  }
  int apply_label() { return label_pixels(14, 201); }
  int revert_label() { return label_pixels(68, 201); }
  int exit_label() { return label_pixels(122, 201); }
  void click_button(int x, int y) {
    ASSERT_EQ(xdotool({"mousemove", std::to_string(dialog_.x + du_x(x + 21)), std::to_string(dialog_.y + du_y(y + 7)),
                       "click", "1"}),
              0);
  }

  // The rain columns on screen beside the dialog: cell-wide bins holding anything but black.
  int columns_on_screen() {
    const e2e::Pixels p = x_.screenshot(0, 0, kWidth, kHeight);
    std::set<int> bins;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const bool on_dialog = x >= dialog_.x - 8 && x < dialog_.x + dialog_.width + 8 && y >= dialog_.y - 40 &&
                               y < dialog_.y + dialog_.height + 8;
        if (!on_dialog && p.at(x, y) != 0) bins.insert(x / kPitch);
      }
    return static_cast<int>(bins.size());
  }

  std::string store_file() const {
    std::ifstream in(box_.config() / "veltrane" / "registry.ini");
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  std::string log() const { return e2e::file_text(box_.root() / "program.log"); }
  static std::filesystem::path artifact(const std::string& name) { return e2e::artifact(name); }

  e2e::XServer x_;
  e2e::Sandbox box_;
  e2e::Child program_;
  int du_x(int v) const { return units_.x(v); }
  int du_y(int v) const { return units_.y(v); }

  e2e::XServer::Geometry dialog_;
  e2e::DialogUnits units_;
};

TEST_P(SettingsDialogSession, OpensWithNothingPendingAndTheKeyboardOnExit) {
  open();
  EXPECT_GT(exit_label(), 10) << "an enabled button shows its label";
  EXPECT_EQ(apply_label(), 0) << "Apply disabled";
  EXPECT_EQ(revert_label(), 0) << "Revert disabled";
  // The space bar presses only the button with the focus.
  key("space");
  const auto status = program_.wait_exit(milliseconds(5000));
  ASSERT_TRUE(status) << "the focus is not on Exit";
  EXPECT_EQ(*status, 0) << log();
  EXPECT_TRUE(store_file().empty()) << "Exit stores nothing";
}

TEST_P(SettingsDialogSession, AKeyOnAScrollBarReLaysTheRainAndApplyStoresIt) {
  // One long, fast column: the number of columns can be counted on screen.
  box_.store_settings({{"lines_cnt", "1"},
                       {"lines_len_hi", "40"},
                       {"lines_len_low", "40"},
                       {"lines_speed", "20"},
                       {"lines_speed_low", "20"}});
  open();
  ASSERT_TRUE(e2e::wait_until([&] { return columns_on_screen() == 1; }, milliseconds(10000))) << log();
  EXPECT_EQ(apply_label(), 0);
  EXPECT_EQ(revert_label(), 0);

  key("Tab");    // from Exit round to the first control, the number of columns
  key("Right");  // one column more
  EXPECT_TRUE(e2e::wait_until([&] { return columns_on_screen() == 2; }, milliseconds(10000)))
      << "the rain was not laid out anew with two columns";
  EXPECT_GT(apply_label(), 10) << "Apply enabled";
  EXPECT_GT(revert_label(), 10) << "Revert enabled: settings are stored";
  EXPECT_EQ(store_file().find("lines_cnt=2"), std::string::npos) << "nothing is stored before Apply";

  click_button(14, 201);
  EXPECT_TRUE(
      e2e::wait_until([&] { return store_file().find("lines_cnt=2") != std::string::npos; }, milliseconds(5000)))
      << store_file();
  EXPECT_TRUE(e2e::wait_until([&] { return apply_label() == 0 && revert_label() == 0; }, milliseconds(3000)))
      << "Apply leaves nothing pending";
  ASSERT_TRUE(program_.running()) << "the dialog stays open after Apply";

  click_button(122, 201);
  const auto status = program_.wait_exit(milliseconds(5000));
  ASSERT_TRUE(status) << "Exit did not end the program";
  EXPECT_EQ(*status, 0) << log();
}

TEST_P(SettingsDialogSession, AnApplyThatCannotSaveSaysSoAndStaysEnabled) {
  box_.store_settings({{"lines_cnt", "1"}});
  const std::filesystem::path file = box_.config() / "veltrane" / "registry.ini";
  const std::string stored = store_file();
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);  // the user made it read-only
  open();
  key("Tab");
  key("Right");
  ASSERT_TRUE(e2e::wait_until([&] { return apply_label() > 10; }, milliseconds(5000)));
  click_button(14, 201);

  // The message box, titled with the program's name (Qt has a hidden window of that name too).
  std::vector<unsigned long> boxes;
  const auto shown_boxes = [&] {
    std::vector<unsigned long> shown;
    for (unsigned long w : x_.find_windows("veltrane"))
      if (const auto g = x_.geometry(w); g && g->viewable && g->width > 1) shown.push_back(w);
    return shown;
  };
  ASSERT_TRUE(e2e::wait_until(
      [&] {
        boxes = shown_boxes();
        return boxes.size() == 1;
      },
      milliseconds(10000)))
      << log();
  const auto g = *x_.geometry(boxes[0]);
  x_.save_png(x_.screenshot(g.x, g.y, g.width, g.height),
              artifact(std::string("failed-apply-") + (GetParam() ? "wm" : "bare") + ".png"));
  ASSERT_EQ(xdotool({"mousemove", std::to_string(g.x + g.width / 2), std::to_string(g.y + g.height / 4)}), 0);
  // One Return, once the box has the keyboard: a second one would reach the dialog (Exit).
  ASSERT_TRUE(e2e::wait_until([&] { return x_.focus_in(boxes[0]); }, milliseconds(20000)))
      << "the keyboard is not with the message box";
  key("Return");  // OK, the box's default button
  ASSERT_TRUE(e2e::wait_until([&] { return shown_boxes().empty(); }, milliseconds(20000)))
      << "the message box did not close";
  ASSERT_EQ(xdotool({"mousemove", std::to_string(dialog_.x + 130), std::to_string(dialog_.y + 130)}), 0);
  EXPECT_TRUE(e2e::wait_until([&] { return apply_label() > 10; }, milliseconds(3000))) << "Apply stays enabled";
  EXPECT_EQ(store_file(), stored) << "the read-only file is not overwritten";
  ASSERT_TRUE(program_.running());
}

// Whether every pixel of columns x0 to x1 (not included) of a screenshot is v.
bool columns_hold(const e2e::Pixels& q, int x0, int x1, std::uint32_t v) {
  for (int x = x0; x < x1; ++x)
    for (int y = 0; y < q.height; ++y)
      if (q.at(x, y) != v) return false;
  return true;
}

TEST_P(SettingsDialogSession, TheColourSwatchShowsTheGlyphInItsFiveShades) {
  open();
  // The swatch control's drawing area, inside its one-pixel edge: six 20-pixel squares.
  const int left = dialog_.x + du_x(28) + 1, top = dialog_.y + du_y(154) + 1;
  const COLORREF colour = RGB(0, 255, 100);
  // Drawn once the plain colour fills the last square and the background swatch is black.
  e2e::Pixels p;
  e2e::wait_until(
      [&] {
        p = x_.screenshot(left, top, 120, 20);
        const e2e::Pixels b = x_.screenshot(dialog_.x + du_x(156) + 1, dialog_.y + du_y(154) + 1, 20, 20);
        return columns_hold(p, 100, 120, pixel_of(colour)) && columns_hold(b, 0, 20, 0);
      },
      milliseconds(20000));
  x_.save_png(x_.screenshot(dialog_.x, dialog_.y, dialog_.width, dialog_.height),
              artifact(std::string("settings-swatches") + (GetParam() ? "-openbox" : "") + ".png"));
  for (int square = 0; square < 5; ++square) {
    SCOPED_TRACE(square);
    const std::uint32_t shade = pixel_of(scale_color(shade_factors[square], colour));
    int glyph = 0, other = 0;
    for (int x = 0; x < 20; ++x)
      for (int y = 0; y < 20; ++y) {
        const std::uint32_t v = p.at(20 * square + x, y);
        if (v == shade) ++glyph;
        else if (v != 0) ++other;
      }
    EXPECT_GT(glyph, 30) << "the figure in this shade";
    EXPECT_EQ(other, 0) << "only the shade on black";
  }
  for (int x = 100; x < 120; ++x)
    for (int y = 0; y < 20; ++y) ASSERT_EQ(p.at(x, y), pixel_of(colour)) << "the plain colour at " << x << "," << y;
  const e2e::Pixels back = x_.screenshot(dialog_.x + du_x(156) + 1, dialog_.y + du_y(154) + 1, 20, 20);
  for (std::uint32_t v : back.rgb) ASSERT_EQ(v, 0u) << "the black background swatch";
}

TEST_P(SettingsDialogSession, TheSizeListReLaysTheRainAtTheChosenFactor) {
  open();
  const std::uint32_t head = pixel_of(scale_color(shade_factors[4], RGB(0, 255, 100)));
  // The rain left of the dialog: heads shown, and whether every pixel is a whole k x k block.
  auto rain_at = [&](int k) {
    const int width = dialog_.x - dialog_.x % 28;
    const e2e::Pixels p = x_.screenshot(0, 0, width, kHeight);
    std::size_t heads = 0, broken = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        heads += p.at(x, y) == head;
        broken += p.at(x, y) != p.at(x - x % k, y - y % k);
      }
    return heads > 0 && broken == 0;
  };
  ASSERT_TRUE(e2e::wait_until([&] { return !rain_at(2); }, milliseconds(10000))) << "no rain at factor 1 to start";
  // From Exit round past the six scroll bars' and the check box's stops to the Size list, then
  // two entries down: Automatic, 1x, 2x.
  for (int i = 0; i < 8; ++i) key("Tab");
  key("Down");
  key("Down");
  EXPECT_TRUE(e2e::wait_until([&] { return rain_at(2); }, milliseconds(10000)))
      << "the rain was not laid out anew at factor 2";
  EXPECT_GT(apply_label(), 10) << "Apply enabled";
  EXPECT_EQ(store_file().find("lines_scale"), std::string::npos) << "nothing is stored before Apply";
  click_button(14, 201);
  EXPECT_TRUE(
      e2e::wait_until([&] { return store_file().find("lines_scale=2") != std::string::npos; }, milliseconds(5000)))
      << store_file();
}

TEST_P(SettingsDialogSession, EscapeEnterAndTheCloseBoxActAsExit) {
  struct Way {
    const char* name;
    std::vector<std::string> keys;
    bool needs_window_manager;
  };
  const Way ways[] = {
      {"Escape", {"Escape"}, false},
      {"Enter on a scroll bar: Exit is the default button", {"Tab", "Return"}, false},
      {"Enter in the exit-time box", {"shift+Tab", "shift+Tab", "Return"}, false},
      {"the close box", {"alt+F4"}, true},
  };
  for (const Way& w : ways) {
    if (w.needs_window_manager && !GetParam()) continue;
    SCOPED_TRACE(w.name);
    open();
    for (const std::string& k : w.keys) key(k);
    const auto status = program_.wait_exit(milliseconds(5000));
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(*status, 0) << log();
  }
}

// The frame is the window manager's: only under one.
class FramedDialogSession : public SettingsDialogSession {};

TEST_P(FramedDialogSession, AWindowManagerOffersNeitherResizingNorMaximising) {
  open();
  const unsigned long client = x_.find_windows("Orvellan - settings").at(0);
  std::vector<std::string> allowed;
  ASSERT_TRUE(e2e::wait_until(
      [&] {
        allowed = x_.atom_list(client, "_NET_WM_ALLOWED_ACTIONS");
        return !allowed.empty();
      },
      milliseconds(10000)))
      << "openbox publishes what it allows";
  auto offers = [&](const char* action) { return std::find(allowed.begin(), allowed.end(), action) != allowed.end(); };
  EXPECT_TRUE(offers("_NET_WM_ACTION_MOVE"));
  EXPECT_TRUE(offers("_NET_WM_ACTION_CLOSE"));
  EXPECT_TRUE(offers("_NET_WM_ACTION_MINIMIZE")) << "the template has a minimise box";
  EXPECT_FALSE(offers("_NET_WM_ACTION_RESIZE"));
  EXPECT_FALSE(offers("_NET_WM_ACTION_MAXIMIZE_HORZ"));
  EXPECT_FALSE(offers("_NET_WM_ACTION_MAXIMIZE_VERT"));

  // Asked all the same, the size stays; the move after the two requests shows they were handled.
  x_.request_maximize(client);
  const std::string id = std::to_string(client);
  ASSERT_EQ(xdotool({"windowsize", id, "900", "700"}), 0);
  ASSERT_EQ(xdotool({"windowmove", id, "40", "30"}), 0);
  ASSERT_TRUE(e2e::wait_until(
      [&] {
        const auto g = x_.geometry(client);
        return g && std::abs(g->x - 40) < 40 && std::abs(g->y - 30) < 60;
      },
      milliseconds(10000)))
      << "the window manager did not move the dialog";
  const auto now = x_.geometry(client);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->width, dialog_.width);
  EXPECT_EQ(now->height, dialog_.height);
  const std::vector<std::string> state = x_.atom_list(client, "_NET_WM_STATE");
  for (const char* maximised : {"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT"})
    EXPECT_EQ(std::find(state.begin(), state.end(), maximised), state.end()) << maximised;
}

INSTANTIATE_TEST_SUITE_P(Dialog, SettingsDialogSession, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "UnderOpenbox" : "WithoutWindowManager"; });
INSTANTIATE_TEST_SUITE_P(Dialog, FramedDialogSession, ::testing::Values(true),
                         [](const auto&) { return "UnderOpenbox"; });

}  // namespace
