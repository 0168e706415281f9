// Resource lookup by id.
#include "res/resources.h"

#include "res/glyph_sheets.h"
#include "res/rain_windows.h"
#include "res/settings_dialog_template.h"

namespace res {

const DialogTemplate* find_dialog(int id) {
  switch (id) {
    case kSaverWindow: return &kSaverWindowTemplate;
    case kPreviewWindow: return &kPreviewWindowTemplate;
    case kSettingsDialog: return &kSettingsDialogTemplate;
    default: return nullptr;
  }
}

const ControlTemplate* find_control(const DialogTemplate& dialog, int id) {
  if (id == -1) return nullptr;
  for (const ControlTemplate& c : dialog.controls)
    if (c.id == id) return &c;
  return nullptr;
}

std::span<const std::uint8_t> bitmap_resource(int id) {
  switch (id) {
    case kSmallSheet: return small_sheet();
    case kLargeSheet: return large_sheet();
    default: return {};
  }
}

}  // namespace res
