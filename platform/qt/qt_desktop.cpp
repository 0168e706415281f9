// The Qt backend as the front end's desktop: the one with dialogs, for every use.
#include "platform/desktop.h"
#include "platform/qt/host_window.h"
#include "platform/qt/qt_backend.h"

namespace platform {

namespace {
class QtDesktop final : public Desktop {
 public:
  Backend& backend() override { return qt::qt_backend(); }
  void use_settings_overrides(std::string key, std::map<std::string, std::string> values) override {
    qt::qt_backend().use_settings_overrides(std::move(key), std::move(values));
  }
  WindowId root_window() override { return qt::qt_backend().root_window(); }
  WindowId make_host_window(int width, int height, const std::string& title) override {
    return qt::make_host_window(width, height, title);
  }
  bool has_dialogs() override { return true; }
};
}  // namespace

Desktop& desktop(DesktopUse /*use*/) {
  static QtDesktop qt_desktop;
  set_backend(qt_desktop.backend());
  return qt_desktop;
}

}  // namespace platform
