// The program on the Wayland backend alone, for the Wayland tests: the front end's options,
// then /S (or any mode of the table) or --window, with no other backend linked.
#include <cstdio>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "app/front_end_options.h"
#include "app/hack_mode.h"
#include "framework/cwinapp.h"
#include "platform/wayland/wayland_backend.h"
#include "settings/saver_settings.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = parse_front_end(args, nullptr);
  if (const auto* error = std::get_if<FrontEndError>(&parsed)) {
    std::fprintf(stderr, "wayland_saver: %s\n", error->message.c_str());
    return 2;
  }
  const FrontEndOptions& o = std::get<FrontEndOptions>(parsed);
  auto& backend = platform::wayland::wayland_backend();
  platform::set_backend(backend);
  if (!o.settings.empty()) {
    std::map<std::string, std::string> values;
    for (const SettingOverride& s : o.settings) values[s.name] = s.value;
    backend.use_settings_overrides(settings_key, std::move(values));
  }
  char* program_only[] = {argv[0], nullptr};
  backend.start(1, program_only);
  if (o.mode == FrontEndOptions::Mode::window) {
    hack_host = static_cast<HWND>(backend.make_host_window(960, 540, "veltrane"));
    return afx_main(1, program_only);
  }
  std::vector<char*> table{argv[0]};
  std::vector<std::string> mode_args = o.mode_args;
  for (std::string& a : mode_args) table.push_back(a.data());
  table.push_back(nullptr);
  return afx_main(static_cast<int>(table.size() - 1), table.data());
}
