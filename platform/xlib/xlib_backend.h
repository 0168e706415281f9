// The lean Linux backend: Xlib alone, for every mode that shows no dialog (the saver, the
// preview, the hacks, a window of our own). One connection carries everything; what the
// program asks about windows (a host's size, whether it is still there, mapped) is answered
// from StructureNotify events, so a pass of the run loop sends one batch of requests and
// waits for no reply.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/message_queue.h"
#include "platform/posix/instance_lock.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_presenter.h"
#include "platform/x11/pause.h"
#include "platform/x11/sight.h"
#include "platform/posix/heap_give_back.h"
#include "platform/posix/pass_meter.h"
#include "platform/store/user_store.h"

namespace platform::xlib {

class XlibBackend final : public Backend, public Desktop {
 public:
  XlibBackend();

  // Desktop
  Backend& backend() override { return *this; }
  void use_settings_overrides(std::string key, std::map<std::string, std::string> values) override;
  WindowId root_window() override;
  WindowId make_host_window(int width, int height, const std::string& title) override;
  bool has_dialogs() override { return false; }
  // What start() says when the X display cannot be opened (the X problem alone by default).
  void use_open_failure(std::string line) { open_failure_ = std::move(line); }
  void use_icon(std::function<std::vector<IconImage>()> images) override { icon_ = std::move(images); }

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
  Controls* controls() override { return nullptr; }  // no dialogs: those runs go to the program with them

  // Called once when the process ends: from then on windows are left to the X server.
  void shut_down();

 private:
  // After a plain put that failed: ends the process with a message unless the window has gone.
  void end_unless_gone(WindowId target);
  // A window of ours with its content.
  struct Own {
    WindowId id = 0;
    WindowId parent = 0;
    bool child = false;
    bool foreign_parent = false;  // inside another program's window (a host's)
    bool on_root = false;         // a hack on the root window: drawn on the root itself
    bool covers_screen = false;   // the saver window: above everything, outside the window manager
    bool alive = true;
    bool shown = false;
    bool exposed = false;  // the server has shown it once: puts before that are lost
    bool maximized = false;
    bool grabbed = false;
    bool direct = false;    // presented through the presenter (else plain puts of another visual)
    bool icon_due = false;  // the program icon: set at the first sleep, once the first frame is out
    IRect rect;             // parent-relative for a child, screen pixels otherwise
    IRect normal_rect;
    std::string title;
    std::unique_ptr<platform::Surface> surface;  // kept after destruction: a device context may still point here
  };
  // Another program's window we were asked about (or our own --window host), followed by its events.
  struct Watched {
    bool alive = true;
    bool mapped = false;
    IRect rect;  // x, y relative to its parent
    int root_x = 0, root_y = 0;
    bool ours = false;                       // the --window host: closing it destroys it
    std::optional<std::uint32_t> map_asked;  // when our window was last asked to show and has not yet
  };

  Own* own(WindowId id);
  Own* live(WindowId id);
  Watched* watch(WindowId id);  // nullptr: no such window
  void place(Own& r, IRect rect);
  IRect parent_client_rect(const Own& r);
  void map_own(Own& r);
  void unmap_own(Own& r);
  void update_grabs();
  void apply_cursor();
  void pump();  // the events that have arrived
  void read_connection();
  static constexpr std::chrono::microseconds kReadEvery{1000};
  std::chrono::steady_clock::time_point last_read_{};
  void handle(const void* event);
  // The parts of handle() for one kind of event each (an XEvent).
  void on_expose(const void* event);
  void on_configure(const void* event);
  void on_destroy(const void* event);
  void on_key(const void* event);
  // The X window of a new window of ours (not one drawn on the root), inside target_parent or the root.
  void create_x_window(Own& r, unsigned long target_parent);
  IRect primary_screen();
  void remap_host();
  static constexpr std::uint32_t kRemapMs = 250;
  void idle(std::uint32_t ms);
  std::uint32_t longest_wait();  // what is only polled is looked at again this soon
  void load_monitors();
  // A new screen size or monitor layout (the root's ConfigureNotify, RandR's events): true
  // for one, which the next pump tells the windows of (WM_DISPLAYCHANGE).
  bool screen_layout_event(const void* event);
  void tell_screen_layout();
  void set_icon(unsigned long window);
  void set_due_icons();
  void take_snapshot();

  void* display() const { return x_.native(); }

  x11::Connection x_;
  x11::Sight sight_{x_};
  x11::Pause pause_{x_};
  std::unique_ptr<x11::Presenter> presenter_;
  bool started_ = false;
  std::string open_failure_;
  bool shutting_down_ = false;

  std::map<WindowId, std::unique_ptr<Own>> windows_;
  std::map<WindowId, Watched> watched_;
  MessageQueue queue_;

  unsigned long wm_protocols_ = 0, wm_delete_ = 0;
  unsigned long blank_cursor_ = 0, wait_cursor_ = 0;
  int cursor_count_ = 0;
  CursorShape cursor_shape_ = CursorShape::arrow;
  std::uint32_t next_grab_try_ = 0;

  // The pointer from the events of the saver window, which sees every motion while it holds
  // the grab; asked for at most every kPointerRefreshMs otherwise.
  static constexpr std::uint32_t kPointerRefreshMs = 250;
  std::optional<std::pair<int, int>> pointer_;
  std::uint32_t pointer_since_ = 0;

  std::vector<IRect> monitors_;  // the primary first; empty until asked, again after a screen change
  int randr_event_base_ = -1;    // RandR's first event, -1 without the extension
  bool layout_changed_ = false;  // since the windows were last told
  std::optional<int> dpi_;       // until the resources change

  std::function<std::vector<IconImage>()> icon_;
  std::vector<unsigned long> icon_property_;

  UserStore store_;

  posix::PassMeter meter_;
  posix::HeapGiveBack give_back_;
};

XlibBackend& xlib_backend();

}  // namespace platform::xlib
