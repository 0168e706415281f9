// Writes a surface as an 8-bit RGB PNG file.
#pragma once

#include <cstdio>
#include <string>

#include "framework/surface.h"

namespace tools {

// "-": the picture goes to standard output.
bool is_standard_output(const std::string& path);

// Opens the output without blocking, creating it if needed (`created`): anything but a
// regular file (a device, a FIFO, which could block, a folder) is refused, and so is standard
// output on a terminal. Null with a reason in `error`.
std::FILE* open_png_output(const std::string& path, bool& created, std::string& error);

// True when `file` is the file standard output writes to (such as --out /dev/stdout > a.png).
bool same_file_as_standard_output(std::FILE* file);

// Empties a regular output file before the picture is written to it (not standard output).
// False when it cannot.
bool replace_content(std::FILE* file, const std::string& path);

// Replaces the file's content with the surface, row by row straight from its pixels, and
// closes the file. False with
// a reason in `error` when the file cannot be written.
bool write_png(const fw::Surface& surface, std::FILE* file, const std::string& path, std::string& error);

}  // namespace tools
