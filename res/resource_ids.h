// The ids of the program's resources, once for the tables that hold them and the code that
// asks for them: templates, glyph sheets, and the controls of the settings dialog.
#pragma once

namespace res {
// Templates.
inline constexpr int kSaverWindow = 101;
inline constexpr int kSettingsDialog = 112;
inline constexpr int kPreviewWindow = 113;
// Glyph sheet bitmaps.
inline constexpr int kSmallSheet = 125;
inline constexpr int kLargeSheet = 128;
}  // namespace res

// Control ids of template 112.
namespace dlg {
inline constexpr int kStatic = -1;  // every static text
inline constexpr int kApply = 1;    // IDOK
inline constexpr int kExit = 2;     // IDCANCEL
inline constexpr int kRevert = 3;
inline constexpr int kSmallFont = 1003;
inline constexpr int kMultiMonitor = 1004;
inline constexpr int kFirstBold = 1005;
inline constexpr int kSpeedBar = 1006;
inline constexpr int kBoldBar = 1007;
inline constexpr int kCountBar = 1008;
inline constexpr int kCountText = 1009;
inline constexpr int kSpeedText = 1010;
inline constexpr int kChangingBar = 1011;
inline constexpr int kBoldText = 1012;
inline constexpr int kChangingText = 1013;
inline constexpr int kFirstChanging = 1014;
inline constexpr int kSpeedLowBar = 1015;
inline constexpr int kLengthBar = 1016;
inline constexpr int kLengthText = 1017;
inline constexpr int kLengthLowBar = 1018;
inline constexpr int kColorSwatch = 1021;
inline constexpr int kBackgroundSwatch = 1022;
inline constexpr int kGridList = 1024;
inline constexpr int kExitTime = 1025;
inline constexpr int kSizeList = 1026;
}  // namespace dlg
