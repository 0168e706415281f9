// Every long-lived object of the program, defined in one place so that they are
// constructed in this order at start and destroyed in the reverse order at exit.
#include <cstring>
#include <string>

#include "app/saver_app.h"
#include "app/shell.h"
#include "dialog/settings_dialog.h"
#include "glyphs/strip_preparation.h"
#include "glyphs/strip_scaling.h"
#include "run/run_state.h"
#include "rain/credit.h"
#include "rain/rain_state.h"
#include "res/resources.h"
#include "settings/saver_settings.h"

// 0. The program's resources, registered with the framework before anything can ask for them.
const fw::ResourceRegistration resource_registration{res::program_resources()};
// ... and the shell, registered for the layers below it before they can ask for it.
AppShell app_shell;
const RunShellRegistration run_shell_registration{app_shell};
// 1. The settings record (settings/saver_settings.cpp), 2. the glyph sheet image and
// 3. the context that holds it (glyphs/strip_preparation.cpp).
// 4. The title by which a second instance finds the saver window.
const std::string window_title = "Veltrane_qz48";
// 5. The credit text (rain/rain_state.cpp). 6. The glyph strip surfaces
// (glyphs/strip_preparation.cpp, glyphs/strip_scaling.cpp). 7. The two rain windows
// (run/run_state.cpp). Each layer makes its own; none of them needs another's when it is made.
// 8. The settings dialog.
CSettingsDlg settings_dialog;
// 9. The application.
CSaverApp the_app;
// 10. The single-instance guard.
CMutex instance_mutex(FALSE, "VELTRANE_QZ48", nullptr);

// Plain state, zero at start.
POINT start_cursor{};
int config_mode = 0;

void reset_app_state() {
  settings_dialog.DestroyWindow();
  instance_mutex.reopen();
  start_cursor = POINT{};
  config_mode = 0;
  reset_run_state();
  reset_glyph_state();
  reset_settings_state();
  reset_rain_state();
}
