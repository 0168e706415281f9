// Templates 101 (the full-screen saver window) and 113 (the preview window).
#include "res/rain_windows.h"

#include "framework/win_types.h"
#include "res/resource_ids.h"

namespace res {
namespace {

using fw::ControlKind;
using fw::ControlTemplate;

constexpr ControlTemplate kPreviewControls[] = {
    {-1, ControlKind::ltext, "The Orvellan Screensaver", 11, 7, 139, 16, WS_CHILD | WS_VISIBLE | WS_GROUP, 0},
};

}  // namespace

// The style lacks WS_VISIBLE, so the window is created hidden; the size is in dialog units and
// only provisional, as update_geometry() places it over the screen.
const fw::DialogTemplate kSaverWindowTemplate{
    kSaverWindow, WS_POPUP | DS_SYSMODAL | DS_SETFONT, 0, 0, 188, 94, "", 8, "MS Sans Serif", {}};

// WS_CHILD means it can only be created inside a parent window.
const fw::DialogTemplate kPreviewWindowTemplate{
    kPreviewWindow,  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | DS_SETFONT, 0, 0, 201, 130, "", 8, "MS Sans Serif",
    kPreviewControls};

}  // namespace res
