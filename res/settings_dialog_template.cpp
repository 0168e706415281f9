// Template 112, the settings dialog: 35 controls in tab order, with the entries of its two lists.
// Styles are complete window styles, so a native backend can build the dialog from them.
#include "res/settings_dialog_template.h"

#include "framework/win_types.h"
#include "res/resource_ids.h"

namespace res {
namespace {

using fw::ControlKind;
using fw::ControlTemplate;
using fw::DialogInitEntry;
using fw::kInitAddString;

// Part of each style below, so a row hides its control with `& ~WS_VISIBLE` while the control
// still exists under its id.
constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
// WS_GROUP on a label ends the group before it, so arrow keys do not move across it from one set
// of controls to the next.
constexpr std::uint32_t kLabel = kChild | SS_LEFT | WS_GROUP;
// Has no WS_TABSTOP, so Tab passes over the displays and goes from bar to bar.
constexpr std::uint32_t kDisplay = kChild | ES_LEFT | ES_READONLY;  // a read-only number display
constexpr std::uint32_t kBar = kChild | SBS_HORZ | WS_TABSTOP | WS_GROUP;
constexpr std::uint32_t kCheck = kChild | BS_AUTOCHECKBOX | WS_TABSTOP;
// Without SS_NOTIFY a static control sends its parent no click notifications, and a click on a
// swatch would go unnoticed.
constexpr std::uint32_t kSwatch = kChild | SS_BITMAP | SS_NOTIFY;
// Leaves out the button kind, which each row adds: BS_PUSHBUTTON or BS_DEFPUSHBUTTON.
constexpr std::uint32_t kButton = kChild | WS_TABSTOP | WS_GROUP;

using K = ControlKind;

// Each row gives id, kind, text, x, y, width, height, style and extended style, in dialog units.
// Moving a row changes the tab order. The four hidden controls lie at y 111 to 132, where the Size
// label and list now stand, so showing them again would make them overlap. A combo box's height
// includes its dropped list, hence 70 for Size and 30 for Grid.
constexpr ControlTemplate kControls[] = {
    {dlg::kStatic, K::ltext, "Number of columns", 7, 14, 64, 9, kLabel, 0},
    {dlg::kCountText, K::edittext, "", 71, 14, 18, 12, kDisplay, 0},
    {dlg::kCountBar, K::scrollbar, "", 7, 28, 93, 7, kBar, 0},
    {dlg::kStatic, K::ltext, "Column length", 108, 7, 54, 9, kLabel, 0},
    {dlg::kLengthText, K::edittext, "", 146, 16, 24, 12, kDisplay | ES_RIGHT, 0},
    {dlg::kLengthBar, K::scrollbar, "", 108, 28, 64, 7, kBar, 0},
    {dlg::kLengthLowBar, K::scrollbar, "", 108, 37, 64, 7, kBar, 0},
    {dlg::kStatic, K::ltext, "Speed max/min", 7, 40, 54, 11, kLabel, 0},
    {dlg::kSpeedText, K::edittext, "", 65, 40, 36, 12, kDisplay, 0},
    {dlg::kSpeedBar, K::scrollbar, "", 7, 52, 165, 7, kBar, 0},
    {dlg::kSpeedLowBar, K::scrollbar, "", 7, 61, 165, 7, kBar, 0},
    {dlg::kBoldText, K::edittext, "", 7, 77, 15, 12, kDisplay, 0},
    {dlg::kBoldBar, K::scrollbar, "", 94, 78, 78, 7, kBar, 0},
    {dlg::kStatic, K::ltext, "% of bold characters", 23, 77, 70, 9, kLabel, 0},
    {dlg::kFirstBold, K::autocheckbox, "first always bold", 7, 89, 65, 10, kCheck, 0},
    {dlg::kChangingText, K::edittext, "", 7, 111, 15, 12, kDisplay & ~WS_VISIBLE, 0},
    {dlg::kStatic, K::ltext, "% of changing characters", 24, 111, 84, 10, kLabel & ~WS_VISIBLE, 0},
    {dlg::kChangingBar, K::scrollbar, "", 112, 112, 60, 7, kBar & ~WS_VISIBLE, 0},
    {dlg::kFirstChanging, K::autocheckbox, "first character always changes", 7, 122, 112, 10, kCheck & ~WS_VISIBLE, 0},
    // The glyph size, in the band the hidden controls leave empty.
    {dlg::kStatic, K::ltext, "Size", 7, 113, 18, 8, kLabel, 0},
    {dlg::kSizeList, K::combobox, "", 28, 112, 56, 70, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0},
    {dlg::kStatic, K::ltext, "Grid", 7, 139, 14, 8, kLabel, 0},
    {dlg::kGridList, K::combobox, "", 28, 138, 48, 30, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0},
    {dlg::kSmallFont, K::autocheckbox, "Small font", 117, 139, 47, 10, kCheck | BS_LEFTTEXT, 0},
    {dlg::kStatic, K::ltext, "Color", 7, 154, 17, 8, kLabel, 0},
    {dlg::kColorSwatch, K::picture, "", 28, 154, 84, 14, kSwatch, WS_EX_STATICEDGE},
    {dlg::kStatic, K::ltext, "Background", 114, 154, 40, 8, kLabel, 0},
    {dlg::kBackgroundSwatch, K::picture, "", 156, 154, 16, 14, kSwatch, WS_EX_STATICEDGE},
    {dlg::kExitTime, K::edittext, "", 48, 172, 26, 12, kChild | ES_NUMBER | ES_RIGHT | WS_BORDER | WS_TABSTOP, 0},
    {dlg::kStatic, K::ltext, "Exit after [s]", 8, 173, 38, 8, kLabel, 0},
    {dlg::kStatic, K::ltext, "max/min", 108, 16, 36, 9, kLabel, 0},
    {dlg::kMultiMonitor, K::autocheckbox, "Dual monitor", 109, 172, 55, 10, kCheck | BS_LEFTTEXT, 0},
    {dlg::kApply, K::pushbutton, "Apply", 14, 201, 42, 14, kButton | BS_PUSHBUTTON | WS_DISABLED, 0},
    {dlg::kRevert, K::pushbutton, "Revert", 68, 201, 42, 14, kButton | BS_PUSHBUTTON, 0},
    {dlg::kExit, K::defpushbutton, "Exit", 122, 201, 42, 14, kButton | BS_DEFPUSHBUTTON, 0},
};

// The list index is the grid mode.
constexpr const char* kGridModes[] = {"no grid", "standard", "sharp"};

// The list index is lines_scale: 0 automatic, then the factors; the sign is a UTF-8 ×.
constexpr const char* kSizes[] = {"Automatic", "1\xC3\x97", "2\xC3\x97", "3\xC3\x97", "4\xC3\x97"};

// Entries are appended in this order and neither list has CBS_SORT, so the order within a list
// fixes the indexes: "sharp" gets 2 in the grid list and the factor 3 gets 3 in the size list. A
// reordered row would make an index select another setting.
constexpr DialogInitEntry kInit[] = {
    {dlg::kGridList, kInitAddString, kGridModes[0]}, {dlg::kGridList, kInitAddString, kGridModes[1]},
    {dlg::kGridList, kInitAddString, kGridModes[2]}, {dlg::kSizeList, kInitAddString, kSizes[0]},
    {dlg::kSizeList, kInitAddString, kSizes[1]},     {dlg::kSizeList, kInitAddString, kSizes[2]},
    {dlg::kSizeList, kInitAddString, kSizes[3]},     {dlg::kSizeList, kInitAddString, kSizes[4]},
};

}  // namespace

// DS_CENTER overrides the position 0, 0. The size leaves a margin round the controls: the widest
// bars end at 7 + 165 = 172 of 177, the buttons at 201 + 14 = 215 of 222. Dialog units scale with
// the font, so another face or size would resize the whole dialog.
const fw::DialogTemplate kSettingsDialogTemplate{
    kSettingsDialog,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_SYSMODAL,
    0,
    0,
    177,
    222,
    "Orvellan - settings",
    8,
    "MS Sans Serif",
    kControls,
    kInit};

}  // namespace res
