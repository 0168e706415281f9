// The interface platform backends implement, in two parts. The core (Backend) is what every
// backend fills: process, time, input and cursor, screens, windows, presenting, messages, the
// named lock and the store. The controls part (Controls) is optional: dialog windows from
// templates with their controls, painting, the message box and the colour chooser. A backend
// without it returns nullptr from controls(), and runs every mode that shows no dialog; the
// framework checks for it (a dialog, platform::is_dialog, is then not made; a message box
// goes to standard error). Such a backend makes the other templates' windows and may leave
// their static texts out.
// Both speak in neutral types only, so a backend can include its native headers (windows.h,
// Qt, Xlib) next to this one.
//
// The executable chooses its backend at start, before anything calls backend(): main (or
// WinMain) calls set_backend with the one that fits its mode and session, so one executable
// may carry several. Tests, tools and benchmarks get the memory backend chosen for them
// (veltrane_backend_for in cmake/layers.cmake).
//
// A backend's duties, beyond answering each call below:
// - Messages. Native input and control notifications become the Win32 messages and codes
//   of platform/win32_codes.h, queued for the program (key press WM_KEYDOWN, left button
//   WM_LBUTTONDOWN, a scroll-bar action WM_HSCROLL, a click WM_COMMAND with BN_CLICKED, a
//   list selection CBN_SELCHANGE, an edit change EN_CHANGE, a move WM_MOVE, exposure
//   WM_PAINT). The program's handlers run only when the program takes and dispatches a
//   message: a backend never calls into the program on its own.
// - Presenting. A window's Surface is its content. The framework takes the damage the program
//   drew and hands it to present(window, rectangles) before it looks at the queue and before a
//   sleep; present never waits for the display: a slower pass is slower rain, not a blocked one.
//   A backend shows the whole surface again on exposure by itself.
// - Layout. Windows and controls are made from their template (platform/templates.h), in
//   dialog units (platform/dialog_units.h), a DS_CENTER window centred on the primary
//   monitor, controls in template order, each with its own id.
// - Pixels. Surfaces hold 0x00RRGGBB and are shown pixel for pixel, so every platform
//   shows the same frame.
// - The end. exit_process ends at once with the status; nothing of the program runs after.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>
#include <string>

#include "platform/surface.h"
#include "platform/templates.h"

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

  // A batch groups the calls of one load or one save: a store may read its data once at the
  // start and store all the batch's writes in one step at its end. Batches nest; the
  // outermost one counts. end_batch is false when the writes could not be stored.
  virtual void begin_batch() {}
  virtual bool end_batch() { return true; }
  // What the last failure ran into, naming the store and the reason; "" when nothing is known.
  virtual std::string failure() const { return {}; }
};

// A request to the colour chooser. Colours are the framework's COLORREF values (0x00BBGGRR).
struct ColorChoice {
  WindowId owner = 0;
  std::uint32_t initial = 0;  // selected when the chooser opens, if initial_given
  bool initial_given = false;
  bool full_open = false;                  // the custom-colour part is shown expanded
  std::array<std::uint32_t, 16> custom{};  // offered as custom colours; the user's edits come back here
};

// The monitors, in virtual-desktop pixels.
struct Screens {
  int count = 1;
  IRect primary;
  IRect virtual_desktop;  // the bounding box of every monitor
};

// The union of the rectangles; {0, 0, 0, 0} for none.
IRect bounding_rect(const std::vector<IRect>& rects);
// The monitors' count, the first as the primary, and their bounding box; with none, the one
// 1024 x 768 screen a display without a layout is taken for.
Screens screens_of(const std::vector<IRect>& monitors);
// What the system tells top-level window w of a new screen layout whose primary monitor is
// `primary`: WM_DISPLAYCHANGE with the primary's size.
Message display_change_message(WindowId w, const IRect& primary);

struct WindowRequest {
  const DialogTemplate* dialog = nullptr;  // the template the window is made from
  WindowId parent = 0;                     // 0: a top-level window
};

class Controls;

// The core: every backend fills every call.
class Backend {
 public:
  virtual ~Backend() = default;

  // Process. start() runs once from main before the program's own start-up.
  virtual void start(int argc, char** argv) = 0;
  [[noreturn]] virtual void exit_process(int status) = 0;

  // Clock in milliseconds, wrapping at 2^32. sleep is the program's own pause, which its
  // run loop takes once in every pass; the framework waits for messages with wait_message.
  virtual std::uint32_t tick_count() = 0;
  virtual void sleep(std::uint32_t ms) = 0;
  virtual void wait_message() = 0;

  // Pointer and keyboard state, and the cursor.
  virtual bool cursor_pos(std::int32_t& x, std::int32_t& y) = 0;
  virtual bool shift_down() = 0;
  virtual int show_cursor(bool show) = 0;  // returns the new display count
  virtual CursorShape current_cursor() = 0;
  virtual CursorShape set_cursor(CursorShape shape) = 0;  // returns the previous shape

  // Monitors, and the desktop's dots per inch for the monitor that shows w (the primary one
  // for 0); 96 is 100 %. What the user set, not the panel's physical size.
  virtual Screens screens() = 0;
  virtual int dots_per_inch(WindowId w) = 0;

  // Windows. Rectangles are in screen pixels; set_window_pos takes parent-relative positions
  // for a child. A window's surface stays where it is while the window lives, and after its
  // end until its id is given to a new window: the framework keeps pointers to it.
  virtual WindowId create_window(const WindowRequest& request) = 0;
  virtual bool is_window(WindowId w) = 0;
  virtual bool is_visible(WindowId w) = 0;
  virtual void show_window(WindowId w, int show_command) = 0;
  virtual void set_window_pos(WindowId w, int x, int y, int width, int height, std::uint32_t flags) = 0;
  virtual std::optional<IRect> window_rect(WindowId w) = 0;
  virtual void set_title(WindowId w, const std::string& title) = 0;
  virtual void minimize(WindowId w) = 0;
  virtual void destroy_window(WindowId w) = 0;
  virtual platform::Surface* window_surface(WindowId w) = 0;  // the window's persistent content
  virtual WindowId find_top_level(const std::string& title) = 0;
  virtual void bring_to_top(WindowId w) = 0;

  // Whether anything of w can be seen now: shown, not wholly covered, on a display that is
  // on. What a backend cannot tell counts as seen.
  virtual bool can_be_seen(WindowId w) = 0;
  // Blocks until something may change what the program sees or does: a message or a window
  // event arrives, an end signal, or timeout_ms pass (kWaitForever: no time-out). Returns at
  // once when a message is queued; true when woken before the time-out.
  static constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;
  virtual bool wait_for_change(std::uint32_t timeout_ms) = 0;

  // Shows these rectangles of w's surface (the exact damage the program drew, clipped to the
  // surface); a window that is gone or not shown takes nothing.
  virtual void present(WindowId w, std::span<const Rect> rectangles) = 0;

  // The message queue. peek_message never blocks and leaves the message queued.
  virtual bool peek_message(Message& out) = 0;
  virtual bool take_message(Message& out) = 0;
  virtual void post_message(const Message& m) = 0;
  // A backend over a real window system delivers a taken message through that system, so
  // controls and default processing see it; the system's window procedure hands the messages
  // of the program's own windows to `program`. False: the framework delivers it itself.
  using ProgramDelivery = std::intptr_t (*)(const Message&);
  virtual bool dispatch_message(const Message& m, ProgramDelivery program, std::intptr_t& result) = 0;

  // A named lock shared by every process of the user; a holder may take it again.
  virtual Handle open_named_lock(const std::string& name) = 0;
  virtual bool wait_named_lock(Handle lock, std::uint32_t timeout_ms) = 0;
  virtual bool release_named_lock(Handle lock) = 0;
  virtual void close_named_lock(Handle lock) = 0;

  // The settings store.
  virtual Store& store() = 0;

  // The optional part; nullptr when this backend has no dialogs.
  virtual Controls* controls() = 0;
};

// The optional part: dialog windows and their controls. A window made from a template with
// controls has one child window per control, made with it in template order, each with its own
// id. set_title sets a control's text. Notifications of the user's actions (BN_CLICKED,
// CBN_SELCHANGE, EN_CHANGE as WM_COMMAND; scroll-bar actions as WM_HSCROLL with the SB_ code and
// thumb position) are posted to the dialog with the control's window in lparam. Changes the
// program makes raise none: the framework itself sends the EN_CHANGE that a program-set edit
// text raises.
class Controls {
 public:
  virtual ~Controls() = default;

  virtual WindowId dialog_item(WindowId dialog, int control_id) = 0;
  virtual int control_id(WindowId control) = 0;
  virtual WindowId parent_window(WindowId w) = 0;
  virtual std::string window_text(WindowId w) = 0;
  virtual bool is_enabled(WindowId w) = 0;
  virtual void enable_window(WindowId w, bool enabled) = 0;
  virtual WindowId focus() = 0;
  virtual WindowId set_focus(WindowId w) = 0;  // returns the window that had it
  virtual void set_foreground(WindowId w) = 0;
  // Scroll bars keep their range and a position inside it.
  virtual void set_scroll_range(WindowId bar, int min, int max) = 0;
  virtual bool scroll_range(WindowId bar, int& min, int& max) = 0;
  virtual int set_scroll_pos(WindowId bar, int pos) = 0;  // returns the previous position
  virtual int scroll_pos(WindowId bar) = 0;
  // Check boxes: 0 unchecked, 1 checked.
  virtual void set_check(WindowId button, int state) = 0;
  virtual int check_state(WindowId button) = 0;
  // Drop-down lists; indexes from 0, -1 for none.
  virtual int add_list_item(WindowId list, const std::string& text) = 0;
  virtual int list_count(WindowId list) = 0;
  virtual std::string list_item(WindowId list, int index) = 0;
  virtual int set_list_selection(WindowId list, int index) = 0;  // -1 when out of range
  virtual int list_selection(WindowId list) = 0;
  // Painting of a window begins and ends (exposure handled); drawing goes to its surface.
  virtual void begin_paint(WindowId w) = 0;
  virtual void end_paint(WindowId w) = 0;
  // Keyboard input becomes the character messages that edit controls take.
  virtual void translate_message(const Message& m) = 0;
  // The dialog's keyboard handling of a message: nullopt leaves it to the framework's own
  // navigation (Tab, Enter, Escape), which hands the rest addressed to a control to control_input.
  virtual std::optional<bool> dialog_message(WindowId dialog, const Message& m) = 0;
  virtual void control_input(WindowId control, const Message& m) = 0;
  // A modal message box with an OK button; returns the button id.
  virtual int message_box(const std::string& text, const std::string& caption) = 0;
  // The modal colour chooser: true with the chosen colour when the user confirmed one.
  virtual bool choose_color(ColorChoice& choice, std::uint32_t& chosen) = 0;
};

// The backend chosen at start. backend() before any set_backend ends the process with a message.
void set_backend(Backend& chosen);
Backend& backend();
bool backend_chosen();

}  // namespace platform
