// What an end-to-end test needs around the real program: its own X server (Xvfb, or Xorg
// with the dummy driver for several monitors), a window manager when asked, a sandbox
// for the settings store and the lock, the program as a child process, xdotool, and
// screenshots read straight from the server.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool have_tool(const std::string& name);  // on PATH
// The tools a test needs that are missing, joined for a skip message; empty when all are there.
std::string missing_tools(const std::vector<std::string>& names);

// What a test and every child it starts run in (CTest sets the same for the test itself, see
// tests/CMakeLists.txt): no child takes the caller's display, X authority, Wayland display,
// runtime folder or D-Bus addresses. Each test gets its own X server (a free display number
// from the server, -displayfd) and its own HOME, XDG folders and private runtime folder
// (XServer::env, Sandbox::env); the session and system bus are one that cannot be reached
// (no_bus()) unless a test starts its own and passes its address. So nothing depends on a bus
// or a desktop that happens to run where the tests do.
const std::string& no_bus();
// The one LeakSanitizer suppressions file: every child gets it unless the test gives its own
// LSAN_OPTIONS, so the program's leaks count in the end-to-end tests too.
std::filesystem::path leak_suppressions();
// Names a child never inherits from the test's process: it gets them from the test or not at all.
const std::vector<std::string>& uninherited_names();

// A child process with its own environment; killed if still running when destroyed.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  ~Child();

  bool spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::filesystem::path& log = {}, int keep_fd = -1);
  pid_t pid() const { return pid_; }
  bool running();
  // The exit status once it has ended within the time; nullopt while it still runs.
  // A death by signal is reported as 128 + the signal number.
  std::optional<int> wait_exit(milliseconds timeout);
  // The same wait, giving waitpid's status word (for WIFSIGNALED, WTERMSIG, WIFEXITED).
  std::optional<int> wait_status(milliseconds timeout);
  void stop();  // SIGTERM, then SIGKILL

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;  // waitpid's status word
};

// Sets name=value in an environment list, replacing an earlier value of the name.
void set_env(std::vector<std::string>& env, const std::string& name, const std::string& value);

// Runs a command to its end and returns its exit status (-1 when it could not run).
int run(const std::vector<std::string>& argv, const std::vector<std::string>& env, milliseconds timeout,
        std::string* output = nullptr);

struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // 0x00RRGGBB, row by row
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

class XServer {
 public:
  XServer();
  ~XServer();
  bool start_xvfb(int width, int height, const std::vector<std::string>& extra_args = {}, int depth = 24);
  // Xorg with the dummy driver; false (with the reason in `why`) when it cannot run here.
  bool start_xorg_dummy(const std::filesystem::path& workdir, std::string& why);
  bool start_openbox();

  const std::string& display() const { return display_; }
  pid_t server_pid() const { return server_.pid(); }
  // DISPLAY, a HOME (with the XDG folders and a private runtime folder) of this server's own,
  // so no client (window manager, xdotool, ImageMagick) writes into the user's, and no bus.
  std::vector<std::string> env() const;
  // Kills the server with `signal` (after closing this side's connection) and waits until
  // it has gone; false when it is still there after the time.
  bool kill_server(int signal, milliseconds timeout);

  Pixels screenshot(int x, int y, int width, int height);
  Pixels screenshot_with_import(const std::filesystem::path& png);  // `import -window root`
  void save_png(const Pixels& p, const std::filesystem::path& file);

  // Paints the root window in one colour, so anything left uncovered shows.
  void paint_root(std::uint32_t rgb);
  // A plain top-level window of this process, as a host's preview area.
  unsigned long create_window(int x, int y, int width, int height, std::uint32_t rgb, bool override_redirect);
  void unmap_window(unsigned long w);
  void destroy_window(unsigned long w);
  // Windows whose WM_NAME is `title`, anywhere in the tree.
  std::vector<unsigned long> find_windows(const std::string& title);
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
  };
  std::optional<Geometry> geometry(unsigned long w);  // screen position and size
  bool window_manager_running();
  // Whether the keyboard focus is in the top-level window `top` (or a window inside it); a
  // focus that follows the pointer counts for the window under the pointer.
  bool focus_in(unsigned long top);
  // Whether another client holds the keyboard (or pointer) grab: this client's own grab fails.
  bool keyboard_grabbed();
  bool pointer_grabbed();
  // Waits until the pixels of the area have changed `times` times, one after the other
  // (the program has drawn that many frames since the call), or until `stop` holds.
  bool wait_for_changes(int x, int y, int width, int height, int times, milliseconds timeout,
                        const std::function<bool()>& stop);
  // The names of the atoms in a window's ATOM-list property (such as _NET_WM_ALLOWED_ACTIONS).
  std::vector<std::string> atom_list(unsigned long w, const std::string& property);
  // Asks the window manager to maximise w, as a taskbar or a double click on the caption does.
  void request_maximize(unsigned long w);
  // Loads resource lines ("Xft.dpi: 192") into the server's resource database with xrdb.
  bool merge_resources(const std::string& lines);
  // Pixels of the pointer's current image that are not fully transparent (0: a blank cursor);
  // -1 when this build cannot read the image.
  int cursor_visible_pixels();

 private:
  bool connect();
  bool wait_for_display(int fd);

  Child server_;
  Child wm_;
  std::string display_;
  void* xdisplay_ = nullptr;
  std::filesystem::path home_;
};

// A temporary home for one run of the program: its config and runtime directories.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path config() const { return root_ / "config"; }
  std::filesystem::path runtime() const { return root_ / "runtime"; }
  // Writes name=value lines into the program's key of the INI store.
  void store_settings(const std::vector<std::pair<std::string, std::string>>& values);
  std::vector<std::string> env(const XServer& x) const;

 private:
  std::filesystem::path root_;
};

// Dialog units of a dialog laid out in units of its font: the base units (average character
// width and height) that make a w x h dialog of units_w x units_h units, found from its size.
struct DialogUnits {
  int base_x = 0, base_y = 0;                                  // 0: no whole base unit gives that size
  int x(int units) const { return (units * base_x + 2) / 4; }  // rounded, as the dialog rounds
  int y(int units) const { return (units * base_y + 4) / 8; }
};
DialogUnits units_of_dialog(int width, int height, int units_w = 177, int units_h = 222);

// The built program.
std::filesystem::path program();
// The program with dialogs that `program()` hands configuration to; it runs every mode itself too.
std::filesystem::path dialogs_program();

// The whole text of a file (a program's log), empty when there is none.
std::string file_text(const std::filesystem::path& path);

// Where a screenshot is kept for a person to look at: beside the test program.
std::filesystem::path artifact(const std::string& name);

// Polls `ready` every 50 ms until it holds or the time is over.
template <class F>
bool wait_until(F ready, milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    if (ready()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
}

}  // namespace e2e
