// Every long-lived object of the program, defined in one place so that they are
// constructed in this order at start and destroyed in the reverse order at exit.
#include <cstring>
#include <string>

#include "app/saver_app.h"
#include "app/shell.h"
#include "dialog/settings_dialog.h"
#include "glyphs/strip_preparation.h"
#include "glyphs/strip_scaling.h"
#include "rain/credit.h"
#include "rain/rain_state.h"
#include "res/resources.h"
#include "settings/saver_settings.h"

// 0. The program's resources, registered with the framework before anything can ask for them.
const fw::ResourceRegistration resource_registration{res::program_resources()};
// 1. The settings record, whose length defaults come from the limits.
SaverSettings saver_settings = default_settings();
int cell_width = 0;
int cell_height = 0;
int cell_scale = 1;
// 2. The glyph sheet image, 3. the context that holds it.
CBitmap sheet_bitmap;
CDC sheet_surface;
// 4. The title by which a second instance finds the saver window.
const std::string window_title = "Veltrane_qz48";
// 5. The credit text.
const std::string credit_text{kCreditLine};
// 6. The glyph strip surfaces.
CDC glyph_strips[kStripCount];
// ... and the same strips enlarged for scaled glyph cells.
int scaled_strip_factor = 1;
CDC scaled_strips[kStripCount];
// 7. The two rain windows.
CRainWindow saver_window(res::kSaverWindow, nullptr);
CRainWindow preview_window(res::kPreviewWindow, nullptr);
// 8. The settings dialog.
CSettingsDlg settings_dialog;
// 9. The application.
CSaverApp the_app;
// 10. The single-instance guard.
CMutex instance_mutex(FALSE, "VELTRANE_QZ48", nullptr);

// Plain state, zero at start.
CRainWindow* current_window = nullptr;
int screen_width = 0;
int screen_height = 0;
CDC* window_dc = nullptr;
POINT start_cursor{};
int frame_counter = 0;
DialogState dialog_state = DialogState::not_opened;
int config_mode = 0;
RainColumn rain_columns[kColumnSlots];
OccupancyMap occupancy_map;

bool credit_text_intact() { return credit_checksum(credit_text) == kCreditChecksum; }
