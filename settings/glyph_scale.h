// The factor by which the glyph cells are drawn larger: the stored choice, or with the
// automatic choice the desktop's own scale; the small preview always keeps the glyphs' size
// (a hack in its host's window is no preview).
#pragma once

#include "framework/afx.h"

// The desktop's scale from its dots per inch: 96 per step, rounded to nearest, 1 to 4.
int scale_from_dpi(UINT dpi);
// The factor for a stored lines_scale (0 automatic, 1..4) on a desktop of the given scale.
int resolve_glyph_scale(int lines_scale, int desktop_scale, bool preview);
// The factor now: saver_settings.lines_scale on the monitor of the window that shows the rain.
int glyph_scale();
