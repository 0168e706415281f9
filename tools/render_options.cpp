// Option parsing for veltrane-render, strict: anything unexpected is an error.
#include "tools/render_options.h"

#include <charconv>
#include <cctype>

#include "settings/settings_table.h"

namespace tools {

// The ranges and defaults in this text are typed by hand: the limits are repeated in
// read_number_option and the defaults in the initial values of RenderOptions, so a change to one
// must be made in the others too.
const char* const kRenderUsage =
    "usage: veltrane-render [options]\n"
    "Runs the full-screen saver off screen and writes the window after the last frame as a PNG\n"
    "(or the frames on the way as an animated GIF).\n"
    "  --out FILE         a regular file, or - for standard output (default rain.png)\n"
    "  --size WxH         screen size in pixels, 10..16384 each (default 1920x1080)\n"
    "  --frames N         frame steps to run, 1..1000000 (default 700)\n"
    "  --seed N           tick count that seeds the rain, 0..4294967295 (default: the clock)\n"
    "  --set NAME=VALUE   override a stored setting for this run (repeatable), e.g. lines_cnt=200\n"
    "  --animate FILE     write an animated GIF instead of the PNG (FILE as for --out): the picture\n"
    "                     after every K-th frame step up to --frames, each shown for K/100 s (K: --every)\n"
    "  --every K          frame steps between the animation's pictures, 1..1000 (default 2; browsers\n"
    "                     show delays under 2/100 s slower)\n"
    "  --first N          frame step of the first picture, 1..--frames (default K)\n"
    "  --help             this text\n";

namespace {

// Takes plain decimal digits that fill the whole text and lie in lo..hi; `out` keeps its old value
// on failure, so a default survives a refused number.
template <typename T>
bool parse_number(const std::string& text, T lo, T hi, T& out) {
  // from_chars would take a leading minus for a signed type, so "-5" is stopped here along with
  // the empty text. The cast is needed because isdigit is undefined for a negative char.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12x" parses as 12 but ends before the x, and a number too large for T comes back with an
  // error code; both are refused.
  if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) return false;
  out = value;
  return true;
}

// Has to hold every name that read_option and read_number_option handle: a name absent here is
// refused before they see it.
bool is_option(const std::string& name) {
  for (const char* known :
       {"--out", "--size", "--frames", "--seed", "--set", "--animate", "--every", "--first", "--help", "-h"})
    if (name == known) return true;
  return false;
}

// The options that take a number (--size two); false with `error` set for a value out of range.
bool read_number_option(const std::string& name, const std::string& value, RenderOptions& o, std::string& error) {
  if (name == "--every") {
    if (parse_number(value, 1, 1000, o.every)) return true;
    error = "--every wants a number 1..1000, not " + quote_argument(value);
  } else if (name == "--first") {
    // Goes through a plain int because o.first is an optional. Whether it lies within --frames is
    // left to check_together, as --frames may still follow on the command line.
    int first = 0;
    if (parse_number(value, 1, 1000000, first)) {
      o.first = first;
      return true;
    }
    error = "--first wants a number 1..1000000, not " + quote_argument(value);
  } else if (name == "--size") {
    // Splits at the first x of either case, so "800x600x2" leaves "600x2" for the height and
    // fails. The width may already be stored by then, but the caller drops all the options on
    // failure.
    const auto x = value.find_first_of("xX");
    if (x != std::string::npos && parse_number(value.substr(0, x), 10, 16384, o.width) &&
        parse_number(value.substr(x + 1), 10, 16384, o.height))
      return true;
    error = "--size wants WxH with each side 10..16384, not " + quote_argument(value);
  } else if (name == "--frames") {
    if (parse_number(value, 1, 1000000, o.frames)) return true;
    error = "--frames wants a number 1..1000000, not " + quote_argument(value);
  } else if (name == "--seed") {
    std::uint32_t seed = 0;
    // The type is spelled out because the upper limit does not fit an int; a larger number such as
    // 4294967296 already fails in from_chars.
    if (parse_number<std::uint32_t>(value, 0u, 4294967295u, seed)) {
      o.seed = seed;
      return true;
    }
    error = "--seed wants a number 0..4294967295, not " + quote_argument(value);
  } else {
    error = "unknown option " + quote_argument(name);
  }
  return false;
}

// Which options were given, for the checks across options.
struct Given {
  // The values alone cannot tell this: `--every 2` leaves the same number as the default, and
  // `out` is never empty. `first` needs no flag, being an optional.
  bool out = false, every = false;
};

// One option with its value into `o`; false with `error` set when it cannot be taken.
bool read_option(const std::string& name, const std::string& value, RenderOptions& o, Given& given,
                 std::string& error) {
  if (name == "--help" || name == "-h") {
    o.help = true;
  } else if (name == "--out" || name == "--animate") {
    if (value.empty()) {
      error = name + " needs a file name";
      return false;
    }
    (name == "--out" ? o.out : o.animate) = value;
    given.out = given.out || name == "--out";
  } else if (name == "--set") {
    const auto setting = parse_setting_override(value, error);
    if (!setting) return false;
    // Keyed by the name the parser returned, so a second override of the same setting replaces the
    // first.
    o.settings[setting->name] = setting->value;
  } else {
    if (!read_number_option(name, value, o, error)) return false;
    given.every = given.every || name == "--every";
  }
  return true;
}

// What no single option decides: the outputs, and the animation's options without it.
bool check_together(const RenderOptions& o, const Given& given, std::string& error) {
  if (o.animate.empty() && (o.first || given.every)) {
    error = "--every and --first belong to --animate";
    return false;
  }
  if (!o.animate.empty() && given.out) {
    error = "--out and --animate are two outputs: give one";
    return false;
  }
  // Without --first the first picture comes after K steps: `--every 50 --frames 30` would reach no
  // picture at all and is refused.
  if (!o.animate.empty() && o.first.value_or(o.every) > o.frames) {
    error = "the first picture (frame step " + std::to_string(o.first.value_or(o.every)) + ") comes after --frames " +
            std::to_string(o.frames);
    return false;
  }
  return true;
}

}  // namespace

// Options are read left to right and the first bad one ends the parsing. A repeated option
// overwrites the earlier value. The checks across options wait until all are read, so their order
// does not matter.
std::optional<RenderOptions> parse_render_options(const std::vector<std::string>& args, std::string& error) {
  RenderOptions o;
  Given given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    auto [name, value, value_given] = split_option(args[i]);
    const bool takes_value = name != "--help" && name != "-h";
    // The name is checked before a value is taken, so that the message names the wrong token.
    if (!is_option(name)) {
      error = "unknown option " + quote_argument(name);
      return std::nullopt;
    }
    if (!value_given && takes_value) {
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return std::nullopt;
      }
      // The next argument is taken as it stands, even when it looks like an option: `--out
      // --frames` names a file "--frames".
      value = args[++i];
    }
    if (!read_option(name, value, o, given, error)) return std::nullopt;
  }
  if (!check_together(o, given, error)) return std::nullopt;
  return o;
}

}  // namespace tools
