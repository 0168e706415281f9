// Number conversions of the rain that stay defined for any input: a double becomes an
// integer by truncation toward zero, saturated at the ends of the int range (NaN gives 0).
#pragma once

#include <algorithm>
#include <climits>

#include "rain/rain_state.h"
#include "run/run_state.h"
#include "settings/saver_settings.h"

namespace rain {

inline int trunc_int(double v) {
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

inline int clamp_int(long long v) {
  return static_cast<int>(std::clamp(v, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

// The rain is laid out in logical pixels: at glyph scale k each is a k x k block of the
// window, so a scaled rain is the factor-1 rain of the window shrunk k times, enlarged.
inline int scale() { return std::clamp(cell_scale, 1, static_cast<int>(lines_scale_max)); }

// The cell pitch in logical pixels, as a divisor: zero only before the first settings load,
// where a 1-pixel pitch keeps every division defined.
inline int pitch_w() { return std::max(cell_width / scale(), 1); }
inline int pitch_h() { return std::max(cell_height / scale(), 1); }

// The window in logical pixels, the last ones partly outside it when k does not divide its size.
inline int view_width() { return screen_width > 0 ? (screen_width + scale() - 1) / scale() : screen_width; }
inline int view_height() { return screen_height > 0 ? (screen_height + scale() - 1) / scale() : screen_height; }

// Slots in use, held to the table's capacity.
inline int columns_in_use() { return std::clamp(saver_settings.lines_cnt, 0, kColumnSlots); }

}  // namespace rain
