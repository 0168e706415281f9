// Framework internal: the objects that own window handles, for dispatch.
#pragma once

#include <map>

#include "framework/resources.h"
#include "framework/win_types.h"
#include "platform/surface.h"

class CWnd;

namespace fw {
std::map<HWND, CWnd*>& window_map();
CWnd* window_from_handle(HWND hwnd);
// The template entry a control window was made from; nullptr for other windows.
const ControlTemplate* control_template(HWND control);

// Presenting (framework/presenting.cpp). A window whose surface the program was handed is
// remembered; windows the framework ends or that are gone are forgotten before the framework
// makes a window (whose id may be an old one's); present_drawn hands every remembered
// window's damage to the backend.
void note_drawn(HWND window, platform::Surface* surface);
void forget_gone_windows();
void present_drawn();
}  // namespace fw
