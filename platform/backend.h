// The one interface every platform backend implements. It speaks in neutral types only,
// so a backend can include its native headers (windows.h, Qt, Xlib) next to this one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "framework/surface.h"

namespace res {
struct DialogTemplate;
}

namespace platform {

using WindowId = std::uintptr_t;  // 0: no window
using Handle = std::uintptr_t;    // cursors, named locks; 0: none

struct Message {
  WindowId window = 0;
  std::uint32_t message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
};

struct IRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  bool operator==(const IRect&) const = default;
};

// Cursor shapes a backend knows; the framework maps IDC_ ids onto these.
enum class CursorShape : Handle { none = 0, arrow = 1, wait = 2 };

// Per-user persistent store of named text values under key paths (the registry's shape).
// Key paths and value names compare without regard to ASCII case, as in the registry.
class Store {
 public:
  virtual ~Store() = default;
  virtual bool key_exists(const std::string& path) = 0;
  virtual bool create_key(const std::string& path) = 0;  // creates missing keys; true if it exists after
  virtual std::optional<std::string> read_value(const std::string& path, const std::string& name) = 0;
  virtual bool write_value(const std::string& path, const std::string& name, const std::string& data) = 0;
};

struct WindowRequest {
  const res::DialogTemplate* dialog = nullptr;  // the template the window is made from
  WindowId parent = 0;                         // 0: a top-level window
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Process. start() runs once from main before the program's own start-up.
  virtual void start(int /*argc*/, char** /*argv*/) {}
  [[noreturn]] virtual void exit_process(int status) = 0;

  // Clock in milliseconds, wrapping at 2^32, and a sleep.
  virtual std::uint32_t tick_count() = 0;
  virtual void sleep(std::uint32_t ms) = 0;

  // Pointer and keyboard state.
  virtual bool cursor_pos(std::int32_t& x, std::int32_t& y) = 0;
  virtual bool shift_down() = 0;
  virtual int show_cursor(bool show) = 0;  // returns the new display count
  virtual CursorShape current_cursor() = 0;
  virtual CursorShape set_cursor(CursorShape shape) = 0;  // returns the previous shape

  // A modal message box with an OK button; returns the button id.
  virtual int message_box(const std::string& text, const std::string& caption) = 0;

  // Monitors, in virtual-desktop pixels.
  virtual int monitor_count() = 0;
  virtual IRect primary_screen() = 0;
  virtual IRect virtual_screen() = 0;

  // Windows. Rectangles are in screen pixels; set_window_pos takes parent-relative positions for a child.
  virtual WindowId create_window(const WindowRequest& request) = 0;
  virtual bool is_window(WindowId w) = 0;
  virtual bool is_visible(WindowId w) = 0;
  virtual void show_window(WindowId w, int show_command) = 0;
  virtual void set_window_pos(WindowId w, int x, int y, int width, int height, std::uint32_t flags) = 0;
  virtual std::optional<IRect> window_rect(WindowId w) = 0;
  virtual void set_title(WindowId w, const std::string& title) = 0;
  virtual void minimize(WindowId w) = 0;
  virtual void destroy_window(WindowId w) = 0;
  virtual fw::Surface* window_surface(WindowId w) = 0;  // the window's persistent content
  virtual WindowId find_top_level(const std::string& title) = 0;
  virtual void bring_to_top(WindowId w) = 0;

  // The message queue. peek_message never blocks and leaves the message queued.
  virtual bool peek_message(Message& out) = 0;
  virtual bool take_message(Message& out) = 0;
  virtual void post_message(const Message& m) = 0;
  virtual void translate_message(const Message& /*m*/) {}
  // A backend over a real window system delivers a taken message through that system, so
  // controls and default processing see it; the system's window procedure hands the messages
  // of the program's own windows to `program`. False: the framework delivers it itself.
  using ProgramDelivery = std::intptr_t (*)(const Message&);
  virtual bool dispatch_message(const Message& /*m*/, ProgramDelivery /*program*/, std::intptr_t& /*result*/) {
    return false;
  }

  // A named lock shared by every process of the user; a holder may take it again.
  virtual Handle open_named_lock(const std::string& name) = 0;
  virtual bool wait_named_lock(Handle lock, std::uint32_t timeout_ms) = 0;
  virtual bool release_named_lock(Handle lock) = 0;
  virtual void close_named_lock(Handle lock) = 0;

  // The settings store.
  virtual Store& store() = 0;

  // Bitmap resources as stored (an info header, palette and pixels); empty when absent.
  virtual std::span<const std::uint8_t> find_bitmap(int id);
};

// Provided by the backend linked into the executable.
Backend& backend();

}  // namespace platform
