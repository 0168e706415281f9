// The native Wayland backend for the full-screen saver and --window: libwayland-client with
// xdg-shell, xdg-output, viewporter and fractional-scale. One full-screen xdg_toplevel per
// output shows that output's part of the one frame laid over the outputs' logical layout;
// pictures go out from wl_shm buffers with only their damaged rectangles. It has no dialog
// controls: configuration mode runs on Qt's Wayland platform.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/message_queue.h"
#include "platform/posix/instance_lock.h"
#include "platform/posix/pass_meter.h"
#include "platform/store/user_store.h"
#include "platform/wayland/buffer_ring.h"
#include "platform/wayland/input_state.h"
#include "platform/wayland/output_layout.h"

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_pointer;
struct wl_keyboard;
struct wl_output;
struct wl_surface;
struct wl_buffer;
struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct wp_viewporter;
struct wp_viewport;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;

namespace platform::wayland {

class WaylandBackend final : public Backend, public Desktop {
 public:
  struct Output;
  struct View;
  struct Buffer;
  struct Window;

  WaylandBackend();
  ~WaylandBackend() override;

  // Connects to $WAYLAND_DISPLAY and learns the globals and outputs; false, with the reason,
  // when there is no compositor to talk to. start() calls it when nobody has.
  bool connect(std::string& why);
  bool connected() const { return display_ != nullptr; }

  // Desktop. The host window (--window) is a decorated toplevel of width x height frame
  // pixels: closing it destroys it and the rain's window inside, which ends the run. There
  // is no root window on Wayland, and no dialogs here.
  Backend& backend() override { return *this; }
  WindowId make_host_window(int width, int height, const std::string& title) override;
  void use_settings_overrides(std::string key, std::map<std::string, std::string> values) override;
  WindowId root_window() override { return 0; }
  bool has_dialogs() override { return false; }

  void start(int argc, char** argv) override;
  [[noreturn]] void exit_process(int status) override;

  std::uint32_t tick_count() override;
  void sleep(std::uint32_t ms) override;
  void wait_message() override;

  bool cursor_pos(std::int32_t& x, std::int32_t& y) override;
  bool shift_down() override { return input_.shift_down(); }
  int show_cursor(bool show) override;
  CursorShape current_cursor() override { return cursor_shape_; }
  CursorShape set_cursor(CursorShape shape) override;

  Screens screens() override;
  int dots_per_inch(WindowId w) override;

  WindowId create_window(const WindowRequest& request) override;
  bool is_window(WindowId w) override;
  bool is_visible(WindowId w) override;
  // The compositor says nothing here of covered outputs or dark displays (sway sends no
  // suspended state): a shown window counts as seen.
  bool can_be_seen(WindowId w) override { return is_visible(w); }
  bool wait_for_change(std::uint32_t timeout_ms) override;
  void show_window(WindowId w, int show_command) override;
  void set_window_pos(WindowId w, int x, int y, int width, int height, std::uint32_t flags) override;
  std::optional<IRect> window_rect(WindowId w) override;
  void set_title(WindowId w, const std::string& title) override;
  void minimize(WindowId /*w*/) override {}
  void destroy_window(WindowId w) override;
  platform::Surface* window_surface(WindowId w) override;
  WindowId find_top_level(const std::string& title) override;
  void bring_to_top(WindowId /*w*/) override {}
  WindowId parent_window(WindowId w);
  void present(WindowId w, std::span<const Rect> rectangles) override;

  bool peek_message(Message& out) override;
  bool take_message(Message& out) override;
  void post_message(const Message& m) override { queue_.post(m); }
  bool dispatch_message(const Message& /*m*/, ProgramDelivery /*program*/, std::intptr_t& /*result*/) override {
    return false;
  }

  // The process's locks, shared with the X backend that answered before the choice.
  Handle open_named_lock(const std::string& name) override { return posix::process_locks().open(name); }
  bool wait_named_lock(Handle lock, std::uint32_t timeout_ms) override {
    return posix::process_locks().wait(lock, timeout_ms);
  }
  bool release_named_lock(Handle lock) override { return posix::process_locks().release(lock); }
  void close_named_lock(Handle lock) override { posix::process_locks().close(lock); }

  Store& store() override;
  Controls* controls() override { return nullptr; }  // no dialogs

  // ---- called from the protocol listeners ----
  void add_global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
  void remove_global(std::uint32_t name);
  void output_changed(Output& o);
  void configured(View& v, std::uint32_t serial);
  void toplevel_size(View& v, std::int32_t width, std::int32_t height);
  void toplevel_closed(View& v);
  void buffer_released(Buffer& b);
  void pointer_entered(wl_surface* surface, std::uint32_t serial, double x, double y);
  void pointer_left(wl_surface* surface);
  void pointer_moved(double x, double y);
  void pointer_button(std::uint32_t button, bool pressed);
  void keyboard_entered(wl_surface* surface);
  void key(std::uint32_t key, bool pressed);
  void seat_capabilities(std::uint32_t caps);

 private:
  Window* live(WindowId id);
  std::vector<Output*> ready_outputs();
  double scale();
  void relayout_views();
  void show_views(Window& w);
  void hide_views(Window& w);
  void add_output_view(Window& w, Output& o);
  std::unique_ptr<View> make_view(Window& w, Output* o);
  void destroy_view(View& v);
  void drop_buffers(View& v);  // the held ones are freed when the compositor releases them
  void place_view(View& v);    // its area, buffer size and viewport from the layout
  Window* content_of(View& v, IRect& content);
  IRect primary_screen();
  void submit_pending();  // the views whose picture waits for a free buffer
  void submit(View& v);
  void copy_into(Buffer& b, const View& v, const Rect& r);
  Buffer* make_buffer(View& v, int slot);
  Buffer* no_buffer(int width, int height);     // a buffer that cannot be made: nullptr
  void pump(std::chrono::nanoseconds timeout);  // flushes, reads what the compositor sent, dispatches it
  void apply_cursor();
  void count_pass();
  void stop_for_snapshot();
  void note_first_glyph();

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  xdg_wm_base* wm_base_ = nullptr;
  zxdg_output_manager_v1* output_manager_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wp_fractional_scale_manager_v1* fractional_manager_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  std::uint32_t seat_name_ = 0;

  std::vector<std::unique_ptr<Output>> outputs_;  // in the order the compositor announced them
  std::map<WindowId, std::unique_ptr<Window>> windows_;
  WindowId next_window_ = 0x1000;
  MessageQueue queue_;
  static constexpr std::uint32_t kLongestWaitMs = 1000;  // the end signals are looked at again
  std::vector<platform::Rect> damage_;                   // reused by every present
  std::vector<platform::Rect> view_damage_;

  InputState input_;
  View* pointer_view_ = nullptr;
  std::uint32_t pointer_serial_ = 0;
  View* keyboard_view_ = nullptr;
  int cursor_count_ = 0;
  CursorShape cursor_shape_ = CursorShape::arrow;

  bool said_no_buffer_ = false;  // a frame buffer shortage is told once

  // Tests: a clock that starts at VELTRANE_WAYLAND_CLOCK and moves only by the program's
  // sleeps, as the headless renderer's does, so the same seed gives the same frames.
  bool virtual_clock_ = false;
  std::uint32_t virtual_tick_ = 0;

  UserStore store_;

  // Measurement and tests: the pass meter's log (VELTRANE_QT_PASS_LOG), every 100 passes and
  // at exit; VELTRANE_WAYLAND_STOP_AFTER=N stops the
  // process (SIGSTOP) once pass N's picture is with the compositor; VELTRANE_FIRST_GLYPH_LOG
  // gets the wall-clock time of the first picture with rain in it.
  posix::PassMeter pass_meter_;
  std::uint64_t passes_ = 0;
  std::uint64_t stop_after_ = 0;
  std::string first_glyph_log_;
};

WaylandBackend& wayland_backend();

}  // namespace platform::wayland
