// Parsing of the Linux command line; strict for the front end's own options, and leaving
// the rest to the run-mode table as it stands.
#include "app/front_end_options.h"

#include <algorithm>

#include "app/saver_app.h"

namespace {

// Turns the command line into FrontEndOptions or a FrontEndError, and builds the help text.
// parse_front_end drives one FrontEndParser in two steps: read_all goes through the arguments and
// stops at the first error, then finish settles what depends on the whole line, such as leftover
// arguments and the host's environment variable. Each option passes from read_option, which finds
// its value, to apply, which stores it; options that pick a mode go through choose, where
// conflicts are found.
const char* const kUsageHead =
    "usage: veltrane [OPTION]... [/S | /C | /P ID | /A]\n"
    "A falling-glyph rain screen saver.\n"
    "\n"
    "Run modes (without an option: the settings above the running rain):\n"
    "  /S                  the full-screen saver, ended by a key, a click or a move\n"
    "                      of the mouse\n"
    "  /C                  the settings dialog above the full-screen rain\n"
    "  /P ID               the preview inside the window ID (decimal or 0x hex)\n"
    "  /A                  the password-change message\n"
    "\n"
    "Options:\n"
    "  --root              as a screen-saver hack in the window named by\n"
    "                      $XSCREENSAVER_WINDOW, or in the root window when it is\n"
    "                      unset (also -root)\n"
    "  --window-id ID      as a screen-saver hack in the window ID, decimal or 0x hex\n"
    "                      (also -window-id)\n"
    "  --window            in an ordinary, resizable window; ends when it is closed\n"
    "                      (also -window)\n"
    "  --x11, --wayland    the saver and --window on this display system; without\n"
    "                      either on Wayland when $WAYLAND_DISPLAY is set, else on X\n"
    "  --set NAME=VALUE    override a stored setting for this run only (repeatable),\n"
    "                      for example --set lines_cnt=200; nothing is written back\n"
    "  --version           print the version and end\n"
    "  -h, --help          print this text and end\n"
    "\n"
    "One option for each stored setting, for this run only (--columns 200 is\n"
    "--set lines_cnt=200), a decimal number limited as a stored one is:\n";

const char* const kUsageTail =
    "\n"
    "A hack ends on SIGTERM, SIGINT or SIGHUP, or when its window is destroyed; the\n"
    "host owns the keyboard and the mouse.\n"
    "Settings: $XDG_CONFIG_HOME/veltrane/registry.ini.\n";

using Mode = FrontEndOptions::Mode;

std::string quoted(std::string_view s) { return quote_argument(s); }

// A `/P` whose id is hex: the table reads ids as decimal, so the id is passed on in decimal.
void rewrite_hex_preview_id(std::vector<std::string>& args) {
  // Joined with spaces and split at the same delimiters as read_run_request, so `/P:0x1F` in one
  // argument and `/P 0x1F` in two are both recognised.
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) line += ' ';
    line += args[i];
  }
  const std::string first = fw::ascii_upper(get_token(line, 1, "\r\n: "));
  if (first != "/P" && first != "-P") return;
  const std::string second = get_token(line, 2, "\r\n: ");
  if (second.size() < 3 || second[0] != '0' || (second[1] != 'x' && second[1] != 'X')) return;
  const auto id = parse_window_id(second);
  if (!id) return;  // as before: no number, the full-screen saver
  // The list shrinks to two tokens: `/p:0x1F` becomes `/p` and `31`. Anything after the id is
  // dropped; read_run_request looks at two tokens only.
  args = {get_token(line, 1, "\r\n: "), std::to_string(*id)};
}

}  // namespace

std::string front_end_usage() {
  std::string text = kUsageHead;
  for (const SettingRow& row : settings_table()) {
    std::string line = "  --" + std::string(row.option) + " N";
    // Summaries start at column 22, or one space after a longer option: `  --columns N` has 13
    // characters and is padded to 22, while a line of 26 grows to 27.
    line.resize(std::max<std::size_t>(line.size() + 1, 22), ' ');
    line += row.summary;
    if (row.limit.kind != SettingLimit::Kind::none) {
      const SettingRange range = setting_range(row);
      line += " (" + std::to_string(range.low) + " to " + std::to_string(range.high) + ")";
    }
    text += line + "\n";
  }
  return text + kUsageTail;
}

std::optional<std::uint64_t> parse_window_id(std::string_view text) {
  int base = 10;
  // A bare `0x` stays in base 10 and fails at its `x`.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // The largest 32-bit id, 4294967295, has ten digits. The cap also keeps the 64-bit sum from
  // overflowing, as ten hex digits need 40 bits; leading zeros count towards it.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    // For `0x1F` the value goes from 1 to 1 * 16 + 15 = 31.
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  // Zero is refused because a host_window of 0 means the root window.
  if (value == 0 || value > 0xFFFFFFFFu) return std::nullopt;
  return value;
}

namespace {

// Everything starting with `--` counts as an option, so a misspelt one is reported instead of
// reaching the run-mode table. Single-dash forms are matched whole, which leaves `-C` or `-P` to
// the table.
bool is_option(const std::string& arg) {
  return arg.rfind("--", 0) == 0 || arg == "-root" || arg == "-window" || arg == "-window-id" || arg == "-h";
}

// The options without a value. A name added here also needs a branch in apply, which otherwise
// accepts it and does nothing.
bool is_flag(const std::string& name) {
  for (const char* flag : {"--help", "-h", "--version", "--root", "-root", "--window", "-window", "--x11", "--wayland"})
    if (name == flag) return true;
  return false;
}

// The state of one parse: the options so far and what the checks across options need.
class FrontEndParser {
 public:
  explicit FrontEndParser(const std::vector<std::string>& args) : args_(args) {}

  std::optional<FrontEndError> read_all() {
    // The index is a member because read_option moves it past a value taken from the next
    // argument.
    for (i_ = 0; i_ < args_.size(); ++i_) {
      const std::string& arg = args_[i_];
      if (!is_option(arg)) {
        o_.mode_args.push_back(arg);
        continue;
      }
      if (auto e = read_option(arg)) return e;
    }
    return std::nullopt;
  }

  std::variant<FrontEndOptions, FrontEndError> finish(const char* xscreensaver_window) {
    // An empty variable counts as unset.
    const bool has_host_variable = xscreensaver_window && *xscreensaver_window;
    // A host that names its window and passes no arguments wants a hack in it.
    if (!mode_given_ && o_.mode_args.empty() && has_host_variable) root_ = true, o_.mode = Mode::hack;
    // Only the table takes leftover arguments, so `--root /S` is an error. This waits until the
    // end because `/S` may come before `--root`.
    if (o_.mode != Mode::table && !o_.mode_args.empty())
      return FrontEndError{"unexpected argument " + quoted(o_.mode_args.front()) + " with " +
                           (mode_given_ ? mode_option_ : std::string("$XSCREENSAVER_WINDOW"))};
    // The variable is read only for a root hack without an explicit id. In other modes a malformed
    // value does no harm, and without the variable host_window stays 0, the root window.
    if (root_ && has_host_variable && !id_given_) {
      const auto id = parse_window_id(xscreensaver_window);
      if (!id)
        return FrontEndError{"XSCREENSAVER_WINDOW wants a window id in decimal or 0x hex, not " +
                             quoted(xscreensaver_window)};
      o_.host_window = *id;
    }
    rewrite_hex_preview_id(o_.mode_args);
    return o_;
  }

 private:
  std::optional<FrontEndError> read_option(const std::string& arg) {
    WrittenOption w = split_option(arg);
    const bool long_option = arg.rfind("--", 0) == 0;
    // Setting options exist only with two dashes, which are cut off for the lookup.
    const SettingRow* setting_option = long_option ? find_setting_option(w.name.substr(2)) : nullptr;
    const bool takes_value = w.name == "--window-id" || w.name == "-window-id" || w.name == "--set" || setting_option;
    if (!takes_value && !is_flag(w.name)) return FrontEndError{"unknown option " + quoted(arg)};
    if (takes_value && !w.value_given) {
      if (i_ + 1 >= args_.size()) return FrontEndError{"option " + w.name + " needs a value"};
      // The next argument is taken whatever it looks like: in `--set --root`, `--root` is the
      // value.
      w.value = args_[++i_];
    } else if (!takes_value && w.value_given) {
      return FrontEndError{"option " + w.name + " takes no value, not " + quoted(arg)};
    }
    return apply(w.name, w.value, setting_option);
  }

  std::optional<FrontEndError> apply(const std::string& name, const std::string& value,
                                     const SettingRow* setting_option) {
    if (name == "--help" || name == "-h") {
      // Reading goes on after this, so a bad argument beside `--help` still gives an error.
      o_.action = FrontEndOptions::Action::help;
    } else if (name == "--version") {
      // Help wins over version in either order.
      if (o_.action != FrontEndOptions::Action::help) o_.action = FrontEndOptions::Action::version;
    } else if (name == "--root" || name == "-root") {
      // Both spellings are passed on as `--root`, so repeating the option in the other form is no
      // conflict.
      if (auto e = choose(Mode::hack, "--root")) return e;
      root_ = true;
    } else if (name == "--window-id" || name == "-window-id") {
      return window_id(name, value);
    } else if (name == "--window" || name == "-window") {
      return choose(Mode::window, "--window");
    } else if (name == "--x11" || name == "--wayland") {
      return session(name == "--x11" ? FrontEndOptions::Session::x11 : FrontEndOptions::Session::wayland);
    } else if (name == "--set" || setting_option) {
      std::string error;
      // A setting's own option supplies just the value, while `--set` carries name and value
      // together. Either parser returns nothing on failure and leaves the message in `error`.
      auto setting = setting_option && name != "--set" ? parse_setting_value(*setting_option, value, name, error)
                                                       : parse_setting_override(value, error);
      if (!setting) return FrontEndError{error};
      // Repeats are kept in order; main copies them into a map by name, so the last one wins.
      o_.settings.push_back(std::move(*setting));
    }
    return std::nullopt;
  }

  std::optional<FrontEndError> window_id(const std::string& name, const std::string& value) {
    const auto id = parse_window_id(value);
    if (!id) return FrontEndError{name + " wants a window id in decimal or 0x hex, not " + quoted(value)};
    // The id is part of the text choose compares, so `--window-id 5 --window-id 6` is refused
    // while an exact repeat passes. The id is stored only after this check.
    if (auto e = choose(Mode::hack, name + " " + value)) return e;
    o_.host_window = *id;
    id_given_ = true;
    return std::nullopt;
  }

  std::optional<FrontEndError> session(FrontEndOptions::Session chosen) {
    // Repeating the same display option is allowed.
    if (o_.session != FrontEndOptions::Session::any && o_.session != chosen)
      return FrontEndError{"--x11 and --wayland cannot be combined"};
    o_.session = chosen;
    return std::nullopt;
  }

  // The mode an option asks for; a second, different one is an error.
  std::optional<FrontEndError> choose(Mode mode, const std::string& option) {
    // XScreenSaver's settings start their preview as `--root --window-id ID`: the id names the window.
    const bool root_beside_id = mode_given_ && mode == Mode::hack && o_.mode == Mode::hack &&
                                (option == "--root") != (mode_option_ == "--root");
    // Both mode and text must match the earlier choice, unless `--root` and an id stand side by
    // side.
    if (mode_given_ && !root_beside_id && (mode != o_.mode || option != mode_option_))
      return FrontEndError{mode_option_ + " and " + option + " cannot be combined"};
    mode_given_ = true;
    // The id's text is kept when `--root` follows it, so in `--window-id 5 --root --window-id 6`
    // the last id still meets the first and fails.
    if (option != "--root" || !root_beside_id) mode_option_ = option;
    o_.mode = mode;
    return std::nullopt;
  }

  // Held by reference: the caller's vector must outlive the parser.
  const std::vector<std::string>& args_;
  std::size_t i_ = 0;
  FrontEndOptions o_;
  // mode_given_ is set only by an option, whereas root_ can also come from the environment
  // variable.
  bool root_ = false, mode_given_ = false, id_given_ = false;
  std::string mode_option_;  // the option that chose the mode, for messages
};

}  // namespace

std::variant<FrontEndOptions, FrontEndError> parse_front_end(const std::vector<std::string>& args,
                                                             const char* xscreensaver_window) {
  FrontEndParser parser(args);
  // After an error finish is not called, so no half-read options get out.
  if (auto e = parser.read_all()) return *e;
  return parser.finish(xscreensaver_window);
}
