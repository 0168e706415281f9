// The framework's drawing target. A Surface is what the backend interface carries as a
// window's content, so it is defined beside that interface; the program names it fw::Surface.
#pragma once

#include "platform/surface.h"

namespace fw {
using platform::clip_rect;
using platform::fresh_stamp;
using platform::HeldWrites;
using platform::PixelBuffer;
using platform::PixelMemory;
using platform::PixelMemorySource;
using platform::Rect;
using platform::Surface;
}  // namespace fw
