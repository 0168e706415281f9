// What the Linux front end asks of the desktop backend it runs on, beyond the Backend
// calls: the settings given on the command line, the window a hack draws in, and whether
// the backend can show the settings dialog and the message box (a lean one cannot: the
// front end then hands the run to the program that can).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace platform {

// One image of a window icon: width x height pixels, 0x00RRGGBB, top row first.
struct IconImage {
  int size = 0;
  std::vector<std::uint32_t> pixels;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual Backend& backend() = 0;
  // Settings values under `key` that replace the stored ones for this run; nothing is
  // written back. Call before the store is first used.
  virtual void use_settings_overrides(std::string key, std::map<std::string, std::string> values) = 0;
  // The root window of the display; 0 before start().
  virtual WindowId root_window() = 0;
  // An ordinary desktop window of our own that a hack draws in (--window); closing it
  // destroys it, and the rain window inside with it. 0 when it cannot be made.
  virtual WindowId make_host_window(int width, int height, const std::string& title) = 0;
  // Whether dialogs (the settings dialog, the message box) can be shown.
  virtual bool has_dialogs() = 0;
  // The images of the program icon, asked for when a top-level window is made.
  // By value: the backends that show an icon keep it.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  virtual void use_icon(std::function<std::vector<IconImage>()> /*images*/) {}
};

// What the front end will run, for the choice of a desktop backend.
enum class DesktopUse {
  dialogs,      // configuration, the message box: a backend with dialogs
  own_window,   // the full-screen saver, or a desktop window of our own
  host_window,  // inside a window another program names by its X id (hack, preview)
};

// The desktop backend linked into the executable that suits `use`; the same one every
// call once chosen, and chosen as platform::backend() (platform::set_backend).
Desktop& desktop(DesktopUse use);

}  // namespace platform
