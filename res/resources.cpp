// Resource lookup by id.
#include "res/resources.h"

#include "res/glyph_sheets.h"
#include "res/rain_windows.h"

namespace res {

const DialogTemplate* find_dialog(int id) {
  switch (id) {
    case kSaverWindow: return &kSaverWindowTemplate;
    case kPreviewWindow: return &kPreviewWindowTemplate;
    default: return nullptr;
  }
}

std::span<const std::uint8_t> bitmap_resource(int id) {
  switch (id) {
    case kSmallSheet: return small_sheet();
    case kLargeSheet: return large_sheet();
    default: return {};
  }
}

}  // namespace res
