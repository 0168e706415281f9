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

namespace {

std::FILE* standard_output(std::string& error) {
  if (::isatty(STDOUT_FILENO)) {
    error = "standard output is a terminal: send it to a file or a pipe";
    return nullptr;
  }
  // A copy, so that closing the picture's file leaves descriptor 1 to the process.
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!file) {
    error = std::string("cannot write to standard output: ") + std::strerror(errno);
    if (fd >= 0) ::close(fd);
  }
  return file;
}

std::string not_regular(const std::string& path) {
  return "cannot write " + path + ": not a regular file (--out - writes to standard output)";
}

}  // namespace

bool is_standard_output(const std::string& path) { return path == "-"; }

std::FILE* open_png_output(const std::string& path, bool& created, std::string& error) {
  created = false;
  if (is_standard_output(path)) return standard_output(error);
  // O_NONBLOCK: opening a FIFO for writing would otherwise wait for a reader for ever.
  constexpr int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
  created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    // ENXIO: a FIFO without a reader (or a device that is not there); EISDIR: a folder.
    error = errno == ENXIO || errno == EISDIR ? not_regular(path) : "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  // Devices, FIFOs and sockets are refused: a picture there is lost, or the write could block.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    error = not_regular(path);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    ::close(fd);
  }
  return file;
}

bool same_file_as_standard_output(std::FILE* file) {
  struct stat a {
  }, b{};
  return ::fstat(::fileno(file), &a) == 0 && ::fstat(STDOUT_FILENO, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

bool replace_content(std::FILE* file, const std::string& path) {
  // Standard output is written where it stands (it may be appended to); a file is replaced.
  struct stat st {};
  if (is_standard_output(path)) return true;
  return ::fstat(::fileno(file), &st) == 0 && (!S_ISREG(st.st_mode) || ::ftruncate(::fileno(file), 0) == 0);
}

bool write_png(const fw::Surface& surface, std::FILE* file, const std::string& path, std::string& error) {
  // Only now is what the file held before replaced.
  if (!replace_content(file, path)) {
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
