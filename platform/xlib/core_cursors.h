// Cursors made by the X server alone. Xlib's own cursor calls first offer every cursor to
// libXcursor for a themed image, which loads that library and searches the icon themes'
// folders: some milliseconds before the first frame, for a cursor shown a few milliseconds
// (the wait cursor) or none at all (the blank one).
#pragma once

namespace platform::xlib {

// The cursor font's glyph `shape` (a code of X11/cursorfont.h), black on white.
unsigned long core_font_cursor(void* display, unsigned shape);
// A cursor without a single visible pixel.
unsigned long blank_cursor(void* display);

}  // namespace platform::xlib
