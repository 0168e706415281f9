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

class Win32Backend : public Backend {
 public:
  void start(int argc, char** argv) override;
  [[noreturn]] void exit_process(int status) override;

  std::uint32_t tick_count() override;
  void sleep(std::uint32_t ms) override;

  bool cursor_pos(std::int32_t& x, std::int32_t& y) override;
  bool shift_down() override;
  int show_cursor(bool show) override;
  CursorShape current_cursor() override;
  CursorShape set_cursor(CursorShape shape) override;

  int message_box(const std::string& text, const std::string& caption) override;

  int monitor_count() override;
  IRect primary_screen() override;
  IRect virtual_screen() override;

  WindowId create_window(const WindowRequest& request) override;
  bool is_window(WindowId w) override;
  bool is_visible(WindowId w) override;
  void show_window(WindowId w, int show_command) override;
  void set_window_pos(WindowId w, int x, int y, int width, int height, std::uint32_t flags) override;
  std::optional<IRect> window_rect(WindowId w) override;
  void set_title(WindowId w, const std::string& title) override;
  void minimize(WindowId w) override;
  void destroy_window(WindowId w) override;
  fw::Surface* window_surface(WindowId w) override;
  WindowId find_top_level(const std::string& title) override;
  void bring_to_top(WindowId w) override;

  bool peek_message(Message& out) override;
  bool take_message(Message& out) override;
  void post_message(const Message& m) override;
  void translate_message(const Message& m) override;
  bool dispatch_message(const Message& m, ProgramDelivery program, std::intptr_t& result) override;

  Handle open_named_lock(const std::string& name) override;
  bool wait_named_lock(Handle lock, std::uint32_t timeout_ms) override;
  bool release_named_lock(Handle lock) override;
  void close_named_lock(Handle lock) override;

  Store& store() override { return store_; }

  // The dialog procedure of every window made from a template (native types as integers).
  std::intptr_t window_procedure(WindowId w, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);

 private:
  struct Window {
    WindowId id = 0;
    int template_id = 0;
    WindowRole role = WindowRole::rain;
    bool alive = true;
    fw::Surface surface;  // the content, kept at the client area's size
  };

  Window* find(WindowId w);
  Window& adopt(WindowId w, int template_id);
  void resize_surface(Window& w);
  void present_damage();
  void paint(Window& w);
  bool take_reposted(const Message& m);

  std::map<WindowId, std::unique_ptr<Window>> windows_;
  // Records of destroyed windows stay allocated: a context may still point at the surface.
  std::vector<std::unique_ptr<Window>> retired_;
  std::vector<Message> reposted_;         // copies posted for the program's pump, not yet delivered
  const Message* dispatching_ = nullptr;  // the message the program's pump is delivering
  ProgramDelivery program_ = nullptr;
  std::vector<std::uintptr_t> cursors_;   // native cursors other than arrow and wait, by index
  RegistryStore store_;
};

Win32Backend& win32();

}  // namespace platform::win32
