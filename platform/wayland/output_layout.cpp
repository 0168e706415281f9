/*
 * Stateless conversions from the outputs' logical layout to the frame's device pixels. The
 * outputs' geometry yields one desktop scale, which places each output's rectangle; a surface
 * point is then scaled and offset by that rectangle's corner.
 */
#include "platform/wayland/output_layout.h"

#include <algorithm>
#include <cmath>

namespace platform::wayland {

namespace {
std::int32_t scaled(std::int32_t v, double scale) { return static_cast<std::int32_t>(std::lround(v * scale)); }
}  // namespace

double device_scale(const OutputGeometry& o) {
  // The mode is untransformed while the logical width is not: a rotated 3840x2160 mode with
  // logical width 1440 gives 2160 / 1440 = 1.5.
  const std::int32_t mode_w = o.rotated ? o.mode_height : o.mode_width;
  if (o.logical_width > 0 && mode_w > 0) return static_cast<double>(mode_w) / o.logical_width;
  return o.integer_scale > 0 ? o.integer_scale : 1;
}

double desktop_scale(const std::vector<OutputGeometry>& outputs, bool fractional) {
  // Starting at 1 is also a floor: an output whose own scale is lower can't shrink the frame.
  double s = 1;
  for (const OutputGeometry& o : outputs) s = std::max(s, fractional ? device_scale(o) : o.integer_scale);
  return s;
}

IRect device_rect(const OutputGeometry& o, double scale) {
  // Edges, not sizes, are scaled, so outputs that touch in the layout touch in the frame.
  const std::int32_t left = scaled(o.logical_x, scale), top = scaled(o.logical_y, scale);
  // At 1.5, outputs spanning 0..1001 and 1001..2002 become 0..1502 and 1502..3003, sharing an edge
  // though their widths differ.
  return IRect{left, top, scaled(o.logical_x + o.logical_width, scale), scaled(o.logical_y + o.logical_height, scale)};
}

IRect intersect(const IRect& a, const IRect& b) {
  return IRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

Point to_frame(const IRect& output, double scale, double surface_x, double surface_y) {
  // Floor picks the pixel containing the point, also left of the origin, where a cast alone would
  // round towards zero.
  return Point{output.left + static_cast<std::int32_t>(std::floor(surface_x * scale)),
               output.top + static_cast<std::int32_t>(std::floor(surface_y * scale))};
}

int dots_per_inch(double scale) { return static_cast<int>(std::lround(96 * scale)); }

}  // namespace platform::wayland
