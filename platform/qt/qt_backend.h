// The Linux desktop backend: Qt 6 Widgets for windows, input and presenting, Xlib for
// what Qt cannot do (foreign windows, title search), flock for the instance lock and the
// INI file store. Window ids are X window ids, ours and other programs' alike.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/message_queue.h"
#include "platform/qt/dialog_units.h"
#include "platform/posix/instance_lock.h"
#include "platform/posix/heap_give_back.h"
#include "platform/posix/pass_meter.h"
#include "platform/store/user_store.h"
#include "platform/qt/pointer_tracker.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_presenter.h"
#include "platform/x11/pause.h"
#include "platform/x11/sight.h"

class QApplication;
class QDialog;
class QWidget;
class QWindow;
class QScreen;

namespace platform::qt {

class SurfaceWidget;

class QtBackend : public Backend, public Controls {
 public:
  struct WindowRecord {
    WindowId id = 0;
    int template_id = 0;
    const DialogTemplate* made_from = nullptr;  // the template of a window made from one
    std::uint32_t style = 0;
    WindowId parent = 0;
    bool child = false;
    bool foreign_parent = false;  // a child of another program's window (the preview)
    bool on_root = false;         // a hack on the root window: drawn on it, its own widget never shown
    bool root_shown = false;      // such a window's "shown" state
    bool covers_screen = false;   // the saver window: above everything, outside the window manager
    bool alive = true;
    bool maximized = false;
    bool grabbed = false;     // holds the keyboard and pointer grab
    bool painting = false;    // between begin_paint and end_paint
    bool drawn_over = false;  // the program draws on the whole window: its controls are pixels now
    bool direct = false;      // presented by the X11 presenter, not painted through Qt
    IRect normal_rect;        // screen pixels (parent-relative for a child) before maximising
    std::string title;
    std::unique_ptr<platform::Surface> surface;  // kept after destruction: a device context may still point here
    QWidget* widget = nullptr;                   // a SurfaceWidget, or a Qt control for a dialog's control
    QWindow* foreign_host = nullptr;
    const ControlTemplate* control = nullptr;  // set for the controls of a dialog
    DialogUnits units;                         // of the window's font, for its template's rectangles
    bool fixed_frame = false;                  // a captioned window without a sizing frame: the user cannot resize it
  };

  QtBackend();

  void start(int argc, char** argv) override;
  [[noreturn]] void exit_process(int status) override;

  std::uint32_t tick_count() override;
  void sleep(std::uint32_t ms) override;
  void wait_message() override;

  bool cursor_pos(std::int32_t& x, std::int32_t& y) override;
  bool shift_down() override;
  int show_cursor(bool show) override;
  CursorShape current_cursor() override { return cursor_shape_; }
  CursorShape set_cursor(CursorShape shape) override;

  Screens screens() override;
  int dots_per_inch(WindowId w) override;

  WindowId create_window(const WindowRequest& request) override;
  bool is_window(WindowId w) override;
  bool is_visible(WindowId w) override;
  bool can_be_seen(WindowId w) override;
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

  Store& store() override;
  Controls* controls() override { return this; }

  // Dialog controls: Qt widgets placed from the template, reporting the user's actions.
  WindowId dialog_item(WindowId dialog, int control_id) override;
  int control_id(WindowId control) override;
  WindowId parent_window(WindowId w) override;
  std::string window_text(WindowId w) override;
  bool is_enabled(WindowId w) override;
  void enable_window(WindowId w, bool enabled) override;
  WindowId focus() override;
  WindowId set_focus(WindowId w) override;
  void set_foreground(WindowId w) override { bring_to_top(w); }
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
  bool choose_color(ColorChoice& choice, std::uint32_t& chosen) override;
  int message_box(const std::string& text, const std::string& caption) override;
  void begin_paint(WindowId w) override;
  void end_paint(WindowId w) override;
  void translate_message(const Message& /*m*/) override {}
  std::optional<bool> dialog_message(WindowId /*dialog*/, const Message& /*m*/) override { return std::nullopt; }
  void control_input(WindowId /*control*/, const Message& /*m*/) override {}  // Qt's widgets take input from Qt

  // Called once when the process ends: from then on windows are left to the X server.
  void shut_down();
  // Whether the X connection (Qt's or ours) has broken.
  bool connection_lost();

  // Settings values under `key` that replace the stored ones for this run; nothing is
  // written back. Call before the store is first used.
  void use_settings_overrides(std::string key, std::map<std::string, std::string> values);
  // The root window of the display; 0 before start().
  WindowId root_window();

 private:
  WindowRecord* record(WindowId id);
  WindowRecord* live_record(WindowId id);
  bool foreign_child_gone(const WindowRecord& r);
  void place(WindowRecord& r, IRect rect);  // parent-relative for a child
  IRect parent_client_rect(const WindowRecord& r);
  void after_show(WindowRecord& r);
  void show_widget(WindowRecord& r);
  void hide_widget(WindowRecord& r);
  bool widget_shown(const WindowRecord& r) const;
  void present_on_root(WindowRecord& r, std::span<const Rect> damage);
  // After a plain put that failed: ends the process with a message unless the window has gone.
  void end_unless_gone(WindowId target);
  void pump_native();  // one pass over pending native events, then the damage
  // The root window's exposures: what others uncover of it is drawn again.
  void redraw_exposed_root();
  void present_directly(WindowRecord& r);  // when the presenter can show the window
  void update_grabs();
  void apply_cursor();
  void keep_dialogs_above();
  // A monitor added, removed or moved: the next pass tells the full-screen windows (WM_DISPLAYCHANGE).
  void watch_screens();
  void watch_screen(QScreen* screen);
  void tell_screen_layout();
  void keep_above(WindowId dialog, WindowId saver);
  void idle(std::uint32_t ms);  // presents, sleeps, and ends on a host's signal
  void create_controls(WindowRecord& dialog);
  // The widget of one control of a dialog, wired to send the control's notifications.
  QWidget* make_control_widget(const WindowRecord& dialog, const ControlTemplate& c, WindowRecord* raw,
                               const IRect& rect);
  QWidget* make_edit(const ControlTemplate& c, WindowRecord* raw, const IRect& rect, QWidget* parent);
  QWidget* make_scroll_bar(WindowRecord* raw, QWidget* parent);
  void flatten_controls(WindowRecord& window);
  WindowRecord* control_record(WindowId id, int kind);
  void set_text(WindowRecord& r, const std::string& text);
  void post_scroll(const WindowRecord& bar, unsigned code, int position);
  void notify(const WindowRecord& control, unsigned code);
  int run_modal(QDialog& dialog);  // above the saver window, with the grabs let go

  int argc_ = 0;
  std::vector<char*> argv_;
  QApplication* app_ = nullptr;
  std::unique_ptr<PointerTracker> pointer_;
  x11::Connection x_;
  x11::Sight sight_{x_};  // the rain windows' visibility, from events on our own connection
  x11::Pause pause_{x_};
  std::unique_ptr<x11::Presenter> presenter_;  // on xcb only
  bool shutting_down_ = false;
  bool layout_changed_ = false;  // since the full-screen windows were last told

  std::map<WindowId, std::unique_ptr<WindowRecord>> windows_;
  WindowId next_control_id_ = 0xE0000000u;      // above every X resource id: never a window's id
  std::map<WindowId, int> program_scroll_pos_;  // a scroll bar's position is the program's to set
  MessageQueue queue_;
  static constexpr int kEventsEveryUs = 1000;
  static constexpr std::uint32_t kLongestWaitMs = 250;
  std::chrono::steady_clock::time_point last_events_{};

  int cursor_count_ = 0;
  CursorShape cursor_shape_ = CursorShape::arrow;
  bool override_cursor_ = false;

  posix::InstanceLocks locks_;
  UserStore store_;

  posix::PassMeter meter_;  // the measuring and test hooks
  posix::HeapGiveBack give_back_;
  void take_snapshot();
};

QtBackend& qt_backend();

}  // namespace platform::qt
