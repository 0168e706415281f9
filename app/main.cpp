// The Linux program's entry: the front end's options, then the run mode. --help, --version
// and a bad command line need no display; a hack is given its host's window before the
// application runs.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "app/front_end_options.h"
#include "app/hack_mode.h"
#include "framework/cwinapp.h"
#include "platform/posix/end_signals.h"
#include "platform/qt/host_window.h"
#include "platform/qt/qt_backend.h"
#include "settings/saver_settings.h"

namespace {

constexpr int kWindowWidth = 960, kWindowHeight = 540;

// The run-mode table reads the command line as the Windows program does.
int run_mode_table(char* program, std::vector<std::string> mode_args) {
  std::vector<char*> argv{program};
  for (std::string& a : mode_args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return afx_main(static_cast<int>(argv.size() - 1), argv.data());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = parse_front_end(args, std::getenv("XSCREENSAVER_WINDOW"));
  if (const auto* error = std::get_if<FrontEndError>(&parsed)) {
    std::fprintf(stderr, "veltrane: %s (see veltrane --help)\n", error->message.c_str());
    return 2;
  }
  const FrontEndOptions& o = std::get<FrontEndOptions>(parsed);
  if (o.action == FrontEndOptions::Action::help) {
    std::fputs(kFrontEndUsage, stdout);
    return 0;
  }
  if (o.action == FrontEndOptions::Action::version) {
    std::printf("veltrane %s\n", VELTRANE_VERSION);
    return 0;
  }

  // One backend carries every mode today; the choice is made here, before anything uses it.
  auto& backend = platform::qt::qt_backend();
  platform::set_backend(backend);
  if (!o.settings.empty()) {
    std::map<std::string, std::string> values;
    for (const SettingOverride& s : o.settings) values[s.name] = s.value;
    backend.use_settings_overrides(settings_key, std::move(values));
  }
  if (o.mode == FrontEndOptions::Mode::table) return run_mode_table(argv[0], o.mode_args);

  // Before the display is opened: a host may end its hack at any moment.
  platform::posix::install_end_signals();
  char* program_only[] = {argv[0], nullptr};
  backend.start(1, program_only);
  platform::WindowId host = 0;
  if (o.mode == FrontEndOptions::Mode::window) {
    host = platform::qt::make_host_window(kWindowWidth, kWindowHeight, "veltrane");
  } else {
    host = o.host_window != 0 ? static_cast<platform::WindowId>(o.host_window) : backend.root_window();
  }
  if (host == 0 || !IsWindow(static_cast<HWND>(host))) {
    std::fprintf(stderr, "veltrane: there is no window 0x%lx to draw in\n", static_cast<unsigned long>(host));
    return 1;
  }
  hack_host = static_cast<HWND>(host);
  return afx_main(1, program_only);
}
