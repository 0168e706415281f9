// Reads an 8-bit RGB or RGBA PNG into 0x00RRGGBB pixels, for checking pictures in tests.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Holds a picture as one packed array, row after row from the top, which read_png fills by having
// libpng decode to three bytes a pixel and then joining them.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  // Nothing checks the range: x must be below width, or the index runs on into the next row.
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

inline bool read_png(const std::string& path, Picture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set between the two calls, since the first fills in the file's own format and PNG_IMAGE_SIZE
  // depends on this one.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> buffer(PNG_IMAGE_SIZE(image));
  // With no background given, libpng blends transparent pixels onto the zeroed buffer, so onto
  // black. A failure up to here leaves out untouched.
  if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return false;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (std::size_t i = 0; i < out.pixels.size(); ++i)
    out.pixels[i] = (static_cast<std::uint32_t>(buffer[3 * i]) << 16) |
                    (static_cast<std::uint32_t>(buffer[3 * i + 1]) << 8) | buffer[3 * i + 2];
  return true;
}
