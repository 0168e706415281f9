// The memory backend: windows are records with a Surface, the clock is virtual, input
// and monitors are set by the caller, message boxes and cursor changes are recorded.
// Used by the tests, the offline renderer and the benchmarks.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <deque>

#include "platform/backend.h"
#include "platform/message_queue.h"
#include "platform/store/memory_store.h"

namespace platform {

// Thrown by exit_process, so a test can see the end of the process and its status.
struct ProcessExit {
  int status;
};

class HeadlessBackend : public Backend, public Controls {
 public:
  struct Window {
    WindowId id = 0;
    int template_id = 0;  // 0: a host window made by a test
    WindowId parent = 0;
    bool top_level = true;
    bool visible = false;
    bool maximized = false;
    bool minimized = false;
    bool alive = true;
    std::string title;
    IRect rect;                 // screen pixels
    platform::Surface surface;  // the drawing area: the rectangle less the border on each side
    int raised = 0;             // times brought to the top
    bool enabled = true;
    int border = 0;        // pixels of frame on each side (a control's static edge)
    bool covered = false;  // wholly under other windows: shown, but nothing of it seen
    // Set for the controls of a dialog window.
    struct Control {
      int id = 0;
      ControlKind kind = ControlKind::ltext;
      std::uint32_t style = 0;
      std::uint32_t ex_style = 0;
      int range_min = 0, range_max = 0, position = 0;  // scroll bars
      int check = 0;                                   // check boxes
      std::vector<std::string> items;                  // lists
      int selection = -1;
    };
    std::optional<Control> control;
    // What a screen shows of the window: the pixels presented, kNeverShown elsewhere (kept_screen).
    std::vector<std::uint32_t> shown;
  };
  static constexpr std::uint32_t kNeverShown = 0xFF000000u;  // no 0x00RRGGBB pixel has it
  struct MessageBoxRecord {
    std::string text;
    std::string caption;
  };
  struct PresentRecord {
    WindowId window = 0;
    std::vector<Rect> rectangles;
  };

  HeadlessBackend();

  // Puts everything back as at process start: windows, queue, clock, input, locks, records, store.
  void reset();

  // ---- set by the caller ----
  // The first is the primary one; a change while windows exist is told to them (WM_DISPLAYCHANGE).
  void set_monitors(std::vector<IRect> monitors);
  void set_dots_per_inch(int dpi) { dpi_ = dpi; }  // the desktop's scale, 96 at start
  void set_tick(std::uint32_t tick) { tick_ = tick; }
  void advance(std::uint32_t ms);  // moves the clock on, running what is scheduled
  // Runs fn once, the first time the clock reaches `tick` (compared as elapsed time).
  void at(std::uint32_t tick, std::function<void()> fn);
  void set_cursor_pos(std::int32_t x, std::int32_t y) {
    cursor_x_ = x;
    cursor_y_ = y;
  }
  void set_cursor_readable(bool ok) { cursor_readable_ = ok; }
  void set_shift(bool down) { shift_ = down; }
  // The display powered off (nothing can be seen) or on again.
  void set_display_on(bool on) { display_on_ = on; }
  void hold_lock_elsewhere(const std::string& name, bool held);  // another process owns it
  void use_store(Store* store) { store_ = store ? store : &memory_store_; }
  // Leaves the controls part out, as a backend without dialogs does.
  void set_without_controls(bool without) { without_controls_ = without; }
  // Keeps every present call from now on (presents() counts them always).
  void record_presents(bool keep) { record_presents_ = keep; }
  // From now on a present copies the rectangles of the surface into the window's `shown`.
  void keep_screen(bool keep) { keep_screen_ = keep; }
  MemoryStore& memory_store() { return memory_store_; }
  // A window of another program, such as a host's preview area.
  WindowId create_host_window(IRect rect, const std::string& title = "", bool top_level = true);

  // ---- the user's actions on dialog controls: each changes the control as the platform's
  // control would and posts the notification it raises; false when the control cannot take it
  // (no such control, hidden, disabled, or of another kind) ----
  WindowId control(WindowId dialog, int id) { return dialog_item(dialog, id); }
  bool user_click(WindowId control);  // a button, a check box (toggled first) or a notifying picture
  bool user_select(WindowId list, int index);
  bool user_type(WindowId edit, const std::string& chars);  // '\b' erases the last character
  // One WM_HSCROLL as the scroll bar sends it.
  bool post_scroll(WindowId bar, unsigned code, int thumb = 0);
  // A click on an arrow (line codes) or beside the thumb (page codes), ended by SB_ENDSCROLL.
  bool user_scroll(WindowId bar, unsigned code);
  // A thumb drag through the positions: SB_THUMBTRACK each, SB_THUMBPOSITION at the last, SB_ENDSCROLL.
  bool user_drag(WindowId bar, const std::vector<int>& positions);
  // A key pressed and released on the window with the focus (WM_KEYDOWN, WM_KEYUP).
  void press_key(int virtual_key);
  // The answer of the next colour chooser: a colour, or nullopt for cancel; `define` stands for
  // custom colours the user defines in it. Unscripted choosers cancel.
  void script_color_choice(std::optional<std::uint32_t> answer,
                           std::optional<std::array<std::uint32_t, 16>> define = std::nullopt) {
    color_answers_.push_back({answer, define});
  }
  // How many characters of 6-pixel digits an edit control takes: its width less 4 pixels of margins.
  static int edit_capacity(const Window& edit);

  // ---- seen by the caller ----
  const std::vector<ColorChoice>& color_requests() const { return color_requests_; }
  WindowId foreground() const { return foreground_; }
  int paints(WindowId w) const;  // begin_paint calls for the window
  Window* window(WindowId id);
  const std::vector<MessageBoxRecord>& message_boxes() const { return message_boxes_; }
  const std::vector<CursorShape>& cursor_changes() const { return cursor_changes_; }
  int cursor_display_count() const { return cursor_count_; }
  std::uint32_t sleeps() const { return sleep_calls_; }
  std::uint32_t waits() const { return wait_calls_; }  // wait_for_change calls
  std::size_t queued_messages() const { return queue_.size(); }
  // Looks at the queue that left it as it was (each drain of an empty queue is one).
  std::uint64_t peeks() const { return peek_calls_; }
  std::vector<WindowId> windows() const;
  std::uint64_t presents() const { return present_calls_; }
  const std::vector<PresentRecord>& presented() const { return presented_; }

  // ---- Backend ----
  void start(int /*argc*/, char** /*argv*/) override {}
  [[noreturn]] void exit_process(int status) override;
  std::uint32_t tick_count() override { return tick_; }
  void sleep(std::uint32_t ms) override;
  void wait_message() override { sleep(1); }
  bool cursor_pos(std::int32_t& x, std::int32_t& y) override;
  bool shift_down() override { return shift_; }
  int show_cursor(bool show) override;
  CursorShape current_cursor() override { return cursor_; }
  CursorShape set_cursor(CursorShape shape) override;
  Screens screens() override;
  int dots_per_inch(WindowId /*w*/) override { return dpi_; }
  WindowId create_window(const WindowRequest& request) override;
  bool is_window(WindowId w) override;
  bool is_visible(WindowId w) override;
  bool can_be_seen(WindowId w) override;
  // Up to the next scheduled action (what could change anything) or the time-out; a wait for
  // ever with nothing scheduled would never end and is thrown as a logic_error.
  bool wait_for_change(std::uint32_t timeout_ms) override;
  void show_window(WindowId w, int show_command) override;
  void set_window_pos(WindowId w, int x, int y, int width, int height, std::uint32_t flags) override;
  std::optional<IRect> window_rect(WindowId w) override;
  void set_title(WindowId w, const std::string& title) override;
  void minimize(WindowId w) override;
  void destroy_window(WindowId w) override;
  platform::Surface* window_surface(WindowId w) override;
  WindowId find_top_level(const std::string& title) override;
  void bring_to_top(WindowId w) override;
  void present(WindowId w, std::span<const Rect> rectangles) override;
  bool peek_message(Message& out) override;
  bool take_message(Message& out) override;
  void post_message(const Message& m) override;
  bool dispatch_message(const Message& /*m*/, ProgramDelivery /*program*/, std::intptr_t& /*result*/) override {
    return false;
  }
  Handle open_named_lock(const std::string& name) override;
  bool wait_named_lock(Handle lock, std::uint32_t timeout_ms) override;
  bool release_named_lock(Handle lock) override;
  void close_named_lock(Handle lock) override;
  Store& store() override { return *store_; }
  Controls* controls() override { return without_controls_ ? nullptr : this; }

  // ---- Controls ----
  WindowId dialog_item(WindowId dialog, int control_id) override;
  int control_id(WindowId control) override;
  WindowId parent_window(WindowId w) override;
  std::string window_text(WindowId w) override;
  bool is_enabled(WindowId w) override;
  void enable_window(WindowId w, bool enabled) override;
  WindowId focus() override { return is_window(focus_) ? focus_ : 0; }
  WindowId set_focus(WindowId w) override;
  void set_foreground(WindowId w) override;
  void set_scroll_range(WindowId bar, int min, int max) override;
  bool scroll_range(WindowId bar, int& min, int& max) override;
  int set_scroll_pos(WindowId bar, int pos) override;
  int scroll_pos(WindowId bar) override;
  void set_check(WindowId button, int state) override;
  int check_state(WindowId button) override;
  int add_list_item(WindowId list, const std::string& text) override;
  int list_count(WindowId list) override;
  std::string list_item(WindowId list, int index) override;
  int set_list_selection(WindowId list, int index) override;
  int list_selection(WindowId list) override;
  void begin_paint(WindowId w) override;
  void end_paint(WindowId /*w*/) override {}
  void translate_message(const Message& /*m*/) override {}
  std::optional<bool> dialog_message(WindowId /*dialog*/, const Message& /*m*/) override { return std::nullopt; }
  void control_input(WindowId control, const Message& m) override;
  int message_box(const std::string& text, const std::string& caption) override;
  bool choose_color(ColorChoice& choice, std::uint32_t& chosen) override;

 private:
  struct Lock {
    std::string name;
    int owned = 0;  // recursive holds of this process
  };
  struct Scheduled {
    std::uint32_t tick;
    std::function<void()> fn;
  };
  void run_due();
  void place(Window& w, IRect rect);
  void create_controls(Window& dialog, const DialogTemplate& dialog_template);
  Window::Control* control_of(WindowId id, ControlKind kind);
  Window* usable_control(WindowId id);  // alive, shown and enabled
  void notify(const Window& control, unsigned code);
  bool type_char(Window& edit, char c);
  bool visible_on_screen(const Window& w);

  std::vector<IRect> monitors_;
  int dpi_ = 96;
  std::uint32_t tick_ = 0;
  std::uint32_t sleep_calls_ = 0;
  std::uint32_t wait_calls_ = 0;
  bool display_on_ = true;
  std::uint32_t base_tick_ = 0;  // elapsed time for scheduling counts from here
  std::vector<Scheduled> scheduled_;
  std::int32_t cursor_x_ = 0, cursor_y_ = 0;
  bool cursor_readable_ = true;
  bool shift_ = false;
  int cursor_count_ = 0;
  CursorShape cursor_ = CursorShape::arrow;
  std::vector<CursorShape> cursor_changes_;
  std::vector<MessageBoxRecord> message_boxes_;
  std::map<WindowId, std::unique_ptr<Window>> windows_;
  WindowId next_window_ = 0x100;
  MessageQueue queue_;
  std::uint64_t peek_calls_ = 0;
  std::map<Handle, Lock> locks_;
  std::map<std::string, bool> held_elsewhere_;
  Handle next_lock_ = 1;
  MemoryStore memory_store_;
  Store* store_ = &memory_store_;
  WindowId next_control_ = 0x100000;  // controls count apart, so window ids stay as they were
  WindowId focus_ = 0;
  WindowId foreground_ = 0;
  struct ColorAnswer {
    std::optional<std::uint32_t> chosen;
    std::optional<std::array<std::uint32_t, 16>> define;
  };
  std::deque<ColorAnswer> color_answers_;
  std::vector<ColorChoice> color_requests_;
  std::map<WindowId, int> paints_;
  bool without_controls_ = false;
  bool record_presents_ = false;
  bool keep_screen_ = false;
  std::uint64_t present_calls_ = 0;
  std::vector<PresentRecord> presented_;
};

// The memory backend, as its own type.
HeadlessBackend& headless();

}  // namespace platform
