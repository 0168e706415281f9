// Writes the program icon from the code that draws it: the Windows .ico (res/veltrane.ico),
// or one square PNG of the Linux icon theme.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/surface.h"
#include "res/program_icon.h"
#include "tools/png_writer.h"

namespace {

int write_ico(const char* path) {
  const auto bytes = res::program_icon_file();
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return 1;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The close comes first in the test so that it runs even after a short write, and buffered bytes
  // that fail to reach the disk at that point also give status 1.
  return std::fclose(f) == 0 && ok ? 0 : 1;
}

int write_theme_png(int size, const char* path) {
  fw::Surface icon(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) icon.set_pixel(x, y, res::program_icon_pixel(size, x, y));
  std::string error;
  bool created = false;
  std::FILE* file = tools::open_png_output(path, created, error);
  // The left test short-circuits, so a null file never reaches the PNG writer; whichever call
  // fails, its reason is in `error`.
  if (!file || !tools::write_png(icon, file, path, error)) {
    std::fprintf(stderr, "veltrane-write-icon: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return write_ico(argv[1]);
  if (argc == 4 && std::string(argv[1]) == "--png") {
    // Text that is no number reads as 0, falls below 16 and ends at the usage message with status
    // 2.
    const int size = std::atoi(argv[2]);
    if (size >= 16 && size <= 1024) return write_theme_png(size, argv[3]);
  }
  std::fprintf(stderr, "usage: %s OUT.ico\n       %s --png SIZE OUT.png   (SIZE 16..1024)\n", argv[0], argv[0]);
  return 2;
}
