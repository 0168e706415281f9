// Template 112, the settings dialog: 35 controls in tab order, with the entries of its two lists.
// Styles are complete window styles, so a native backend can build the dialog from them.
#include "framework/win_types.h"
#include "res/settings_dialog_template.h"

namespace res {
namespace {

using fw::ControlKind;
using fw::ControlTemplate;
using fw::DialogInitEntry;
using fw::kInitAddString;

constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kLabel = kChild | SS_LEFT | WS_GROUP;
constexpr std::uint32_t kDisplay = kChild | ES_LEFT | ES_READONLY;  // a read-only number display
constexpr std::uint32_t kBar = kChild | SBS_HORZ | WS_TABSTOP | WS_GROUP;
constexpr std::uint32_t kCheck = kChild | BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr std::uint32_t kSwatch = kChild | SS_BITMAP | SS_NOTIFY;
constexpr std::uint32_t kButton = kChild | WS_TABSTOP | WS_GROUP;

using K = ControlKind;

constexpr ControlTemplate kControls[] = {
    {-1, K::ltext, "Number of columns", 7, 14, 64, 9, kLabel, 0},
    {1009, K::edittext, "", 71, 14, 18, 12, kDisplay, 0},
    {1008, K::scrollbar, "", 7, 28, 93, 7, kBar, 0},
    {-1, K::ltext, "Column length", 108, 7, 54, 9, kLabel, 0},
    {1017, K::edittext, "", 146, 16, 24, 12, kDisplay | ES_RIGHT, 0},
    {1016, K::scrollbar, "", 108, 28, 64, 7, kBar, 0},
    {1018, K::scrollbar, "", 108, 37, 64, 7, kBar, 0},
    {-1, K::ltext, "Speed max/min", 7, 40, 54, 11, kLabel, 0},
    {1010, K::edittext, "", 65, 40, 36, 12, kDisplay, 0},
    {1006, K::scrollbar, "", 7, 52, 165, 7, kBar, 0},
    {1015, K::scrollbar, "", 7, 61, 165, 7, kBar, 0},
    {1012, K::edittext, "", 7, 77, 15, 12, kDisplay, 0},
    {1007, K::scrollbar, "", 94, 78, 78, 7, kBar, 0},
    {-1, K::ltext, "% of bold characters", 23, 77, 70, 9, kLabel, 0},
    {1005, K::autocheckbox, "first always bold", 7, 89, 65, 10, kCheck, 0},
    {1013, K::edittext, "", 7, 111, 15, 12, kDisplay & ~WS_VISIBLE, 0},
    {-1, K::ltext, "% of changing characters", 24, 111, 84, 10, kLabel & ~WS_VISIBLE, 0},
    {1011, K::scrollbar, "", 112, 112, 60, 7, kBar & ~WS_VISIBLE, 0},
    {1014, K::autocheckbox, "first character always changes", 7, 122, 112, 10, kCheck & ~WS_VISIBLE, 0},
    // The glyph size, in the band the hidden controls leave empty.
    {-1, K::ltext, "Size", 7, 113, 18, 8, kLabel, 0},
    {1026, K::combobox, "", 28, 112, 56, 70, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0},
    {-1, K::ltext, "Grid", 7, 139, 14, 8, kLabel, 0},
    {1024, K::combobox, "", 28, 138, 48, 30, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0},
    {1003, K::autocheckbox, "Small font", 117, 139, 47, 10, kCheck | BS_LEFTTEXT, 0},
    {-1, K::ltext, "Color", 7, 154, 17, 8, kLabel, 0},
    {1021, K::picture, "", 28, 154, 84, 14, kSwatch, WS_EX_STATICEDGE},
    {-1, K::ltext, "Background", 114, 154, 40, 8, kLabel, 0},
    {1022, K::picture, "", 156, 154, 16, 14, kSwatch, WS_EX_STATICEDGE},
    {1025, K::edittext, "", 48, 172, 26, 12, kChild | ES_NUMBER | ES_RIGHT | WS_BORDER | WS_TABSTOP, 0},
    {-1, K::ltext, "Exit after [s]", 8, 173, 38, 8, kLabel, 0},
    {-1, K::ltext, "max/min", 108, 16, 36, 9, kLabel, 0},
    {1004, K::autocheckbox, "Dual monitor", 109, 172, 55, 10, kCheck | BS_LEFTTEXT, 0},
    {1, K::pushbutton, "Apply", 14, 201, 42, 14, kButton | BS_PUSHBUTTON | WS_DISABLED, 0},
    {3, K::pushbutton, "Revert", 68, 201, 42, 14, kButton | BS_PUSHBUTTON, 0},
    {2, K::defpushbutton, "Exit", 122, 201, 42, 14, kButton | BS_DEFPUSHBUTTON, 0},
};

// The list index is the grid mode.
constexpr const char* kGridModes[] = {"no grid", "standard", "sharp"};

// The list index is lines_scale: 0 automatic, then the factors; the sign is a UTF-8 ×.
constexpr const char* kSizes[] = {"Automatic", "1\xC3\x97", "2\xC3\x97", "3\xC3\x97", "4\xC3\x97"};

constexpr DialogInitEntry kInit[] = {
    {1024, kInitAddString, kGridModes[0]}, {1024, kInitAddString, kGridModes[1]},
    {1024, kInitAddString, kGridModes[2]}, {1026, kInitAddString, kSizes[0]},
    {1026, kInitAddString, kSizes[1]},     {1026, kInitAddString, kSizes[2]},
    {1026, kInitAddString, kSizes[3]},     {1026, kInitAddString, kSizes[4]},
};

}  // namespace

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
    kGridModes,
    kInit};

}  // namespace res
