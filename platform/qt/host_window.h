// The ordinary desktop window of `veltrane --window`: a resizable top-level window that
// hosts the rain as a hack would be hosted, and is destroyed when the user closes it.
#pragma once

#include <string>

#include "platform/backend.h"

namespace platform::qt {

// Needs the backend started; 0 when no window could be made.
WindowId make_host_window(int width, int height, const std::string& title);

}  // namespace platform::qt
