// Framework internal: the objects that own window handles, for dispatch.
#pragma once

#include <map>

#include "framework/resources.h"
#include "framework/win_types.h"

class CWnd;

namespace fw {
std::map<HWND, CWnd*>& window_map();
CWnd* window_from_handle(HWND hwnd);
// The template entry a control window was made from; nullptr for other windows.
const ControlTemplate* control_template(HWND control);
}  // namespace fw
