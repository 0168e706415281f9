// Writes a surface as an 8-bit RGB PNG file.
#pragma once

#include <string>

#include "framework/surface.h"

namespace tools {
// False with a reason in `error` when the file cannot be written.
bool write_png(const fw::Surface& surface, const std::string& path, std::string& error);
}  // namespace tools
