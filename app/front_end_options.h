// The Linux command line: the options of the front end (`--help`, `--version`, `--root`,
// `--window-id`, `--window`, `--set`, `--x11`, `--wayland`, one option per stored setting such
// as `--columns N`, and XScreenSaver's `-root`, `-window`, `-window-id`),
// with everything else left for the run-mode table. A pure function, argv in, a result
// or an error out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "settings/settings_table.h"

struct FrontEndOptions {
  enum class Action { run, help, version };
  enum class Mode {
    table,   // the run-mode table decides, from `mode_args`
    hack,    // in a window a host owns: `host_window`, or the root window when it is 0
    window,  // in an ordinary desktop window of our own
  };
  // The display system a run of our own window uses: the one the session offers, or the one
  // forced with --x11 or --wayland.
  enum class Session { any, x11, wayland };
  Action action = Action::run;
  Mode mode = Mode::table;
  Session session = Session::any;
  std::uint64_t host_window = 0;
  std::vector<SettingOverride> settings;
  // The arguments for the run-mode table, in their order; a `/P` id given in hex is
  // rewritten in decimal.
  std::vector<std::string> mode_args;
};

struct FrontEndError {
  std::string message;  // one line naming the argument, without the program name
};

// `args` are argv[1..]; `xscreensaver_window` is the XSCREENSAVER_WINDOW variable (null when
// unset). A host that sets it and passes no mode of its own asks for hack mode in that window.
std::variant<FrontEndOptions, FrontEndError> parse_front_end(const std::vector<std::string>& args,
                                                             const char* xscreensaver_window);

// A window id in decimal or in hex with 0x; nothing for anything else, zero and ids
// beyond 32 bits (X ids have 29).
std::optional<std::uint64_t> parse_window_id(std::string_view text);

// The text of --help, with one line for each stored setting's option.
std::string front_end_usage();
