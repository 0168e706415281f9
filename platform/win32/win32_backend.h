// The native Windows backend: windows from the program's dialog templates over user32, the
// real message queue, window contents presented from their Surfaces with SetDIBitsToDevice,
// the registry as the settings store, a named mutex as the instance lock.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/win32/message_routing.h"
#include "platform/win32/registry_store.h"

namespace platform::win32 {

class Win32Backend : public Backend, public Controls {
 public:
  void start(int argc, char** argv) override;
  [[noreturn]] void exit_process(int status) override;

  std::uint32_t tick_count() override;
  void sleep(std::uint32_t ms) override;
  void wait_message() override { sleep(1); }

  bool cursor_pos(std::int32_t& x, std::int32_t& y) override;
  bool shift_down() override;
  int show_cursor(bool show) override;
  CursorShape current_cursor() override;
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
  bool dispatch_message(const Message& m, ProgramDelivery program, std::intptr_t& result) override;

  Handle open_named_lock(const std::string& name) override;
  bool wait_named_lock(Handle lock, std::uint32_t timeout_ms) override;
  bool release_named_lock(Handle lock) override;
  void close_named_lock(Handle lock) override;

  Store& store() override { return store_; }
  Controls* controls() override { return this; }

  // Dialog controls: the real controls of the dialog made from the template.
  WindowId dialog_item(WindowId dialog, int control_id) override;
  int control_id(WindowId control) override;
  WindowId parent_window(WindowId w) override;
  std::string window_text(WindowId w) override;
  bool is_enabled(WindowId w) override;
  void enable_window(WindowId w, bool enabled) override;
  WindowId focus() override;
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
  std::optional<bool> dialog_message(WindowId dialog, const Message& m) override;
  void control_input(WindowId /*control*/, const Message& /*m*/) override {}  // the real controls take their input
  void translate_message(const Message& m) override;
  // The system's painting of the rain windows and pictures (paint) needs no bracket of ours.
  void begin_paint(WindowId /*w*/) override {}
  void end_paint(WindowId /*w*/) override {}
  int message_box(const std::string& text, const std::string& caption) override;
  bool choose_color(ColorChoice& choice, std::uint32_t& chosen) override;

  // The dialog procedure of every window made from a template (native types as integers).
  std::intptr_t window_procedure(WindowId w, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
  // Picture controls show their surface; false lets the control's own procedure handle it.
  bool picture_procedure(WindowId w, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
  std::intptr_t picture_original(WindowId w);  // the control's own procedure

 private:
  struct Window {
    WindowId id = 0;
    int template_id = 0;
    WindowRole role = WindowRole::rain;
    bool shows_surface = true;  // the rain windows and picture controls; a dialog's controls paint it
    bool alive = true;
    platform::Surface surface;               // the content, kept at the client area's size
    std::intptr_t control_procedure = 0;     // a picture control's own procedure
    const DialogTemplate* layout = nullptr;  // the template the window was made from
    std::uintptr_t font = 0;                 // the dialog font made for a later DPI, owned here
    // Shown maximised: kept covering its monitor, for a window manager may not maximise it.
    bool covers_monitor = false;
    int cover_moves = 0;  // moves made to cover it, so as not to fight a window manager forever
  };

  // A change the program makes to a control raises no notification of its own (the
  // framework sends the one that it should raise); counted while such a change runs.
  struct ProgramChange {
    explicit ProgramChange(int& depth) : depth_(depth) { ++depth_; }
    ~ProgramChange() { --depth_; }
    ProgramChange(const ProgramChange&) = delete;
    ProgramChange& operator=(const ProgramChange&) = delete;
    int& depth_;
  };

  Window* find(WindowId w);
  Window& adopt(WindowId w, const DialogTemplate* made_from);
  void adopt_pictures(WindowId dialog, const DialogTemplate& dialog_template);
  void resize_surface(Window& w);
  void cover_monitor(Window& w);
  void paint(Window& w);
  bool take_reposted(const Message& m);
  // WM_DPICHANGED: true when handled (the system's own dialog scaling stays out).
  bool dpi_changed(Window& w, unsigned dpi, const struct tagRECT& suggested);
  void release_font(Window& w);

  std::map<WindowId, std::unique_ptr<Window>> windows_;
  // Records of destroyed windows stay allocated: a context may still point at the surface.
  std::vector<std::unique_ptr<Window>> retired_;
  std::vector<Message> reposted_;         // copies posted for the program's pump, not yet delivered
  const Message* dispatching_ = nullptr;  // the message the program's pump is delivering
  ProgramDelivery program_ = nullptr;
  int program_change_ = 0;
  bool display_on_ = true;  // from the console display state notifications
  void note_power_broadcast(std::uintptr_t wparam, std::intptr_t lparam);
  std::vector<std::uintptr_t> cursors_;  // native cursors other than arrow and wait, by index
  RegistryStore store_;
};

Win32Backend& win32();

}  // namespace platform::win32
