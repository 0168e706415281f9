// PNG output through libpng.
#include "tools/png_writer.h"

#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tools {

std::FILE* open_png_output(const std::string& path, bool& created, std::string& error) {
  // O_NONBLOCK: opening a FIFO for writing would otherwise wait for a reader for ever.
  constexpr int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
  created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    // ENXIO: a FIFO without a reader (or a device that is not there).
    error = "cannot open " + path + ": " + (errno == ENXIO ? "not a regular file" : std::strerror(errno));
    return nullptr;
  }
  struct stat st {};
  // A device such as /dev/null takes the picture as well; a FIFO or socket could block.
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode)) || ::fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    error = "cannot write " + path + ": not a regular file";
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    ::close(fd);
  }
  return file;
}

bool write_png(const fw::Surface& surface, std::FILE* file, const std::string& path, std::string& error) {
  // Only now is what the file held before replaced.
  struct stat st {};
  if (::fstat(::fileno(file), &st) != 0 || (S_ISREG(st.st_mode) && ::ftruncate(::fileno(file), 0) != 0)) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    std::fclose(file);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    error = "out of memory";
    return false;
  }
  std::vector<png_byte> row(static_cast<std::size_t>(surface.width()) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    error = "cannot write " + path;
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width()), static_cast<png_uint_32>(surface.height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < surface.height(); ++y) {
    for (int x = 0; x < surface.width(); ++x) {
      const std::uint32_t p = surface.pixel(x, y);
      row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  const bool closed = std::fclose(file) == 0;
  if (!closed) error = "cannot write " + path;
  return closed;
}

}  // namespace tools
