// Where each output shows its part of the one frame: the outputs' logical layout (from
// xdg-output) in device pixels, at one scale for the whole desktop, as the X11 saver's single
// window spans the virtual desktop. Pure arithmetic, so it can be checked without a compositor.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/backend.h"

namespace platform::wayland {

struct OutputGeometry {
  // The compositor's logical layout (xdg-output); width 0 while unknown.
  std::int32_t logical_x = 0, logical_y = 0, logical_width = 0, logical_height = 0;
  // The current mode in the panel's pixels, before the output's transform.
  std::int32_t mode_width = 0, mode_height = 0;
  bool rotated = false;            // a transform of 90 or 270 degrees swaps the mode's sides
  std::int32_t integer_scale = 1;  // wl_output.scale
};

// Device pixels per logical pixel of one output: the mode over the logical size where both
// are known (fractional scales included), wl_output.scale otherwise.
double device_scale(const OutputGeometry& o);

// The one scale of the desktop: the largest of the outputs', so no output shows a frame
// coarser than its own pixels; 1 without outputs. Only whole scales without `fractional`.
double desktop_scale(const std::vector<OutputGeometry>& outputs, bool fractional);

// An output's rectangle in the frame's (device) pixels at the desktop's scale.
IRect device_rect(const OutputGeometry& o, double scale);

// The intersection; empty (width or height <= 0) when they do not meet.
IRect intersect(const IRect& a, const IRect& b);

// A point of a surface (logical, as wl_pointer reports it) on the output whose device rectangle
// is `output`, in the frame's pixels.
struct Point {
  std::int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
Point to_frame(const IRect& output, double scale, double surface_x, double surface_y);

// 96 dots per inch at 100 %, scaled and rounded.
int dots_per_inch(double scale);

}  // namespace platform::wayland
