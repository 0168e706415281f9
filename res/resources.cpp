// The program's resource table.
#include "res/resources.h"

#include "res/glyph_sheets.h"
#include "res/rain_windows.h"
#include "res/settings_dialog_template.h"

namespace res {

namespace {
std::span<const std::uint8_t> small_sheet_bytes() { return small_sheet(); }
std::span<const std::uint8_t> large_sheet_bytes() { return large_sheet(); }

// Pointers, so the templates' addresses can be constants here although the objects are defined in
// other source files.
constexpr const fw::DialogTemplate* kDialogs[] = {&kSaverWindowTemplate, &kPreviewWindowTemplate,
                                                  &kSettingsDialogTemplate};
constexpr fw::BitmapResource kBitmaps[] = {{kSmallSheet, small_sheet_bytes}, {kLargeSheet, large_sheet_bytes}};
}  // namespace

const fw::ResourceTable& program_resources() {
  // Built on the first call, so code that runs while globals are being initialised can already ask
  // for it.
  static const fw::ResourceTable table{kDialogs, kBitmaps};
  return table;
}

}  // namespace res
