/*
 * Builds a throwaway home under the temp folder, runs a headless sway in it and drives that
 * session through command-line tools. The constructor lays out the folders and picks the user,
 * start() writes the config, launches sway and waits until it answers, and the destructor stops it
 * and deletes the tree. Commands for the session go through as_user() and env(), so they share
 * sway's user and folders. start() also fills in the socket names that env() passes on, so
 * swaymsg, grim and wtype can reach sway only after it.
 */
#include "tests/wayland/sway_harness.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

namespace wl_e2e {

namespace fs = std::filesystem;

Sway::Sway() {
  std::random_device rd;
  root_ = fs::temp_directory_path() /
          ("veltrane-sway-" + std::to_string(::getpid()) + "-" + std::to_string(rd() % 1000000));
  home_ = root_ / "home";
  fs::create_directories(home_ / "config");
  fs::create_directories(home_ / "runtime");
  fs::create_directories(home_ / "bin");
  // The XDG rules want the runtime folder to be accessible to its owner alone.
  fs::permissions(home_ / "runtime", fs::perms::owner_all);
  // The suite's leak suppressions, where the session's user can read them.
  fs::copy_file(e2e::leak_suppressions(), home_ / "lsan.supp");
  if (::geteuid() == 0) {
    if (const passwd* nobody = ::getpwnam("nobody")) {
      as_nobody_ = true;
      uid_ = nobody->pw_uid;
      gid_ = nobody->pw_gid;
    }
  }
}

Sway::~Sway() {
  // Sway goes first, as it still uses files in the tree. The error_code overload then keeps a
  // failed removal from throwing out of the destructor.
  sway_.stop();
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::vector<std::string> Sway::as_user(std::vector<std::string> argv) const {
  if (!as_nobody_) return argv;
  // setpriv changes the ids and then executes the rest of the line. Clearing the groups matters
  // because root's supplementary groups would otherwise carry over.
  std::vector<std::string> p{"setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                             "--clear-groups"};
  p.insert(p.end(), argv.begin(), argv.end());
  return p;
}

std::vector<std::string> Sway::env() const {
  std::vector<std::string> e{"PATH=/usr/local/bin:/usr/bin:/bin",
                             "HOME=" + home_.string(),
                             "XDG_RUNTIME_DIR=" + (home_ / "runtime").string(),
                             "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                             "XDG_CACHE_HOME=" + (home_ / "cache").string(),
                             "TMPDIR=" + home_.string()};
  // Whole call stacks, so that a suppression can name the toolkit's plugin rather than all of
  // libwayland-client, which our own backend uses too.
  e.push_back("LSAN_OPTIONS=suppressions=" + (home_ / "lsan.supp").string() + ":fast_unwind_on_malloc=0");
  // Both names are empty until start() has found the sockets, so sway itself is launched without
  // them and later clients get them.
  if (!display_.empty()) e.push_back("WAYLAND_DISPLAY=" + display_);
  if (!ipc_.empty()) e.push_back("SWAYSOCK=" + ipc_);
  return e;
}

fs::path Sway::give(const fs::path& file) {
  // Only the file name is kept, so a second file of the same name replaces the first.
  fs::path copy = home_ / "bin" / file.filename();
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
  if (as_nobody_) [[maybe_unused]]
    const int ignored = ::chown(copy.c_str(), uid_, gid_);
  return copy;
}

bool Sway::start(const std::vector<OutputMode>& outputs, std::string& why) {
  std::ofstream conf(home_ / "sway.conf");
  // No XWayland, no bar; a magenta background, so any part of an output left uncovered shows.
  conf << "xwayland disable\ndefault_border none\nfocus_follows_mouse no\noutput * bg #FF00FF solid_color\n";
  // Sway counts headless outputs from 1, hence i + 1: the second entry, 1920x1080 at 1280,0,
  // becomes "output HEADLESS-2 resolution 1920x1080 position 1280 0 scale 1".
  for (std::size_t i = 0; i < outputs.size(); ++i)
    conf << "output HEADLESS-" << i + 1 << " resolution " << outputs[i].width << "x" << outputs[i].height
         << " position " << outputs[i].x << " " << outputs[i].y << " scale " << outputs[i].scale << "\n";
  // Closing flushes the text, which must be on disk before sway reads it.
  conf.close();
  // Done after the config is written, so that the change of owner covers it along with the folders
  // the constructor made as root.
  if (as_nobody_) {
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      [[maybe_unused]] const int a = ::chown(entry.path().c_str(), uid_, gid_);
    [[maybe_unused]] const int b = ::chown(root_.c_str(), uid_, gid_);
  }
  std::vector<std::string> e = env();
  e.push_back("WLR_BACKENDS=headless");
  e.push_back("WLR_RENDERER=pixman");
  e.push_back("WLR_LIBINPUT_NO_DEVICES=1");
  e.push_back("WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs.size()));
  if (!sway_.spawn(as_user({"sway", "-c", (home_ / "sway.conf").string()}), e, root_ / "sway.log")) {
    why = "sway did not start";
    return false;
  }
  // Its sockets appear in the runtime folder: the display's and the IPC's.
  const bool up = e2e::wait_until(
      [&] {
        for (const auto& entry : fs::directory_iterator(home_ / "runtime")) {
          const std::string name = entry.path().filename().string();
          // A lock file such as wayland-1.lock sits beside the socket and must not be taken for
          // it. WAYLAND_DISPLAY needs just the name, resolved against XDG_RUNTIME_DIR, while
          // SWAYSOCK needs the full path.
          if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) display_ = name;
          if (name.rfind("sway-ipc.", 0) == 0) ipc_ = entry.path().string();
        }
        // Sockets left by a sway that has already exited do not count.
        return !display_.empty() && !ipc_.empty() && sway_.running();
      },
      milliseconds(20000));
  if (!up) {
    why = "sway made no sockets: " + e2e::file_text(root_ / "sway.log").substr(0, 2000);
    return false;
  }
  // Every output listed and enabled: a program started before that meets fewer outputs than
  // the test laid out.
  const bool answers = e2e::wait_until(
      [&] {
        const auto names = output_names();
        return names.size() == outputs.size() && active_outputs() == outputs.size();
      },
      milliseconds(20000));
  if (!answers) why = "sway did not report its outputs";
  return answers;
}

int Sway::swaymsg(const std::vector<std::string>& args, std::string* output) {
  std::vector<std::string> argv{"swaymsg"};
  argv.insert(argv.end(), args.begin(), args.end());
  return e2e::run(as_user(argv), env(), milliseconds(10000), output);
}

std::vector<std::string> Sway::output_names() {
  std::string out;
  // A failed call gives an empty list, the same as no outputs.
  if (swaymsg({"-t", "get_outputs", "-r"}, &out) != 0) return {};
  // "name": "HEADLESS-1" entries of the JSON answer.
  std::vector<std::string> names;
  const std::string key = "\"name\": \"";
  // With the key at 0, the name HEADLESS-1 starts at 9 and its closing quote is at 19, so 10
  // characters are taken.
  for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    names.push_back(out.substr(from, out.find('"', from) - from));
  }
  return names;
}

std::size_t Sway::active_outputs() {
  std::string out;
  if (swaymsg({"-t", "get_outputs", "-r"}, &out) != 0) return 0;
  // "active": true entries of the JSON answer, however it is spaced.
  std::size_t count = 0;
  const std::string key = "\"active\"";
  for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
    std::size_t v = at + key.size();
    while (v < out.size() && (out[v] == ' ' || out[v] == ':')) ++v;
    if (out.compare(v, 4, "true") == 0) ++count;
  }
  return count;
}

std::string Sway::add_output(const OutputMode& mode) {
  // Sway picks the new output's name, so it is found as the one missing from this earlier list.
  const auto before = output_names();
  if (swaymsg({"create_output"}) != 0) return "";
  std::string made;
  e2e::wait_until(
      [&] {
        for (const std::string& n : output_names())
          if (std::find(before.begin(), before.end(), n) == before.end()) made = n;
        return !made.empty();
      },
      milliseconds(10000));
  if (made.empty()) return "";
  swaymsg({"output", made, "resolution", std::to_string(mode.width) + "x" + std::to_string(mode.height), "position",
           std::to_string(mode.x), std::to_string(mode.y)});
  return made;
}

std::optional<Picture> Sway::screenshot(const std::string& output, const std::string& keep_as, bool with_cursor) {
  // The counter gives each shot its own file, in a folder the session's user can write to.
  const fs::path file = home_ / ("shot-" + std::to_string(++shots_) + ".png");
  std::vector<std::string> argv{"grim"};
  if (with_cursor) argv.push_back("-c");
  argv.insert(argv.end(), {"-o", output, file.string()});
  if (e2e::run(as_user(argv), env(), milliseconds(10000)) != 0) return std::nullopt;
  Picture p;
  if (!read_png(file.string(), p)) return std::nullopt;
  // Reached only once the PNG has been decoded, so an unreadable shot is not kept.
  if (!keep_as.empty()) fs::copy_file(file, e2e::artifact(keep_as), fs::copy_options::overwrite_existing);
  return p;
}

int Sway::type_keys(const std::string& text) { return e2e::run(as_user({"wtype", text}), env(), milliseconds(10000)); }

bool stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The command name stands in parentheses and may itself contain spaces or parentheses, so the
  // last one is sought. In "42 (my app) T 1" it is at 10 and the state at 12. A process that is
  // gone gives empty text and so false.
  const std::size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'T';
}

}  // namespace wl_e2e
