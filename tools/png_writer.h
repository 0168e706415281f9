// Writes a surface as an 8-bit RGB PNG file.
#pragma once

#include <cstdio>
#include <string>

#include "framework/surface.h"

namespace tools {

// Opens the output without blocking, creating it if needed (`created`): anything but a
// regular file or a character device (such as a FIFO, which could block) is refused. Null with a reason in `error`.
std::FILE* open_png_output(const std::string& path, bool& created, std::string& error);

// Replaces the file's content with the surface, row by row straight from its pixels, and
// closes the file. False with
// a reason in `error` when the file cannot be written.
bool write_png(const fw::Surface& surface, std::FILE* file, const std::string& path, std::string& error);

}  // namespace tools
