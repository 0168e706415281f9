// The program's resources, held once for every backend: dialog templates, the glyph
// sheet bitmaps and the icon. The program registers the table with the framework at start.
#pragma once

#include "framework/resources.h"

namespace res {

// Template ids.
inline constexpr int kSaverWindow = 101;
inline constexpr int kSettingsDialog = 112;
inline constexpr int kPreviewWindow = 113;
// Glyph sheet ids.
inline constexpr int kSmallSheet = 125;
inline constexpr int kLargeSheet = 128;

// The three templates and the two glyph sheets.
const fw::ResourceTable& program_resources();

}  // namespace res
