// What a Wayland end-to-end test needs around the program: Debian's sway in its headless
// mode (pixman renderer, no input devices, no XWayland) in a home of its own, its outputs,
// screenshots with grim, keys with wtype, and the program as a client of it. sway refuses to
// run as root: as root, sway and every client run as `nobody`, in a home that user owns.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/x_harness.h"
#include "tests/support/png_reader.h"

namespace wl_e2e {

using e2e::milliseconds;

struct OutputMode {
  int width = 0, height = 0, x = 0, y = 0;  // the mode; the position in the logical layout
  const char* scale = "1";
};

class Sway {
 public:
  Sway();
  ~Sway();
  Sway(const Sway&) = delete;
  Sway& operator=(const Sway&) = delete;

  // Starts sway with these headless outputs (HEADLESS-1, -2, ...); false with the reason.
  bool start(const std::vector<OutputMode>& outputs, std::string& why);

  const std::filesystem::path& home() const { return home_; }
  std::filesystem::path config() const { return home_ / "config"; }
  // HOME, XDG_RUNTIME_DIR, XDG_CONFIG_HOME, WAYLAND_DISPLAY and SWAYSOCK of this session; no DISPLAY.
  std::vector<std::string> env() const;
  // argv as the session's user (setpriv to `nobody` when the test runs as root).
  std::vector<std::string> as_user(std::vector<std::string> argv) const;
  // A file the session's user may run or read: copied into its home.
  std::filesystem::path give(const std::filesystem::path& file);

  int swaymsg(const std::vector<std::string>& args, std::string* output = nullptr);
  // Adds a headless output and places it; returns its name ("" when sway made none).
  std::string add_output(const OutputMode& mode);
  std::vector<std::string> output_names();
  std::size_t active_outputs();  // outputs sway reports enabled
  // The output's pixels as grim takes them (no cursor unless `with_cursor`).
  std::optional<Picture> screenshot(const std::string& output, const std::string& keep_as, bool with_cursor = false);
  int type_keys(const std::string& text);

 private:
  std::filesystem::path root_, home_;
  e2e::Child sway_;
  std::string display_, ipc_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool as_nobody_ = false;
  int shots_ = 0;
};

// Whether the process has stopped itself (SIGSTOP: state T in /proc).
bool stopped(pid_t pid);

}  // namespace wl_e2e
