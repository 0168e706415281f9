// The glyph scale rules.
#include "settings/glyph_scale.h"

#include <algorithm>

#include "run/run_state.h"
#include "settings/saver_settings.h"

int scale_from_dpi(UINT dpi) {
  // The same ceiling as the stored choice: an absurd desktop setting must not ask for
  // strips of gigabytes.
  const UINT rounded = (std::min(dpi, 96u * 100u) + 48u) / 96u;
  return std::clamp(static_cast<int>(rounded), 1, static_cast<int>(lines_scale_max));
}

int resolve_glyph_scale(int lines_scale, int desktop_scale, bool preview) {
  if (preview) return 1;
  if (lines_scale >= 1 && lines_scale <= lines_scale_max) return lines_scale;
  return std::clamp(desktop_scale, 1, static_cast<int>(lines_scale_max));
}

int glyph_scale() {
  // A hack draws in its host's window, a full screen as a rule: it is no small preview.
  const bool preview = current_window == &preview_window && !in_hack_mode();
  const HWND shown = current_window ? current_window->GetSafeHwnd() : 0;
  const int lines_scale = saver_settings.lines_scale;
  // Only the automatic choice asks the desktop.
  const int desktop =
      (lines_scale >= 1 && lines_scale <= lines_scale_max) || preview ? 1 : scale_from_dpi(GetDpiForWindow(shown));
  return resolve_glyph_scale(lines_scale, desktop, preview);
}
