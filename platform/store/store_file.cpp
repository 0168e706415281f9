// Reading and atomically replacing the settings file. A replacement holds a flock on its
// temporary file until the rename is done, so a later save can tell the temporary files of
// crashed savers (no lock) from one that another process is still writing (locked).
#include "platform/store/store_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::store_file {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links

std::string reason(int error) { return std::strerror(error); }

std::string failed(const std::filesystem::path& file, const std::string& why) { return file.string() + ": " + why; }

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Makes each missing folder on the way with 0700; an existing one is left as it is.
bool make_folders(const std::filesystem::path& folder, std::string& error) {
  if (folder.empty()) return true;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = failed(folder, "not a folder");
    return false;
  }
  if (folder.has_parent_path() && folder.parent_path() != folder && !make_folders(folder.parent_path(), error))
    return false;
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return true;
  error = failed(folder, reason(errno));
  return false;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool is_temp_name(std::string_view name, std::string_view prefix) {
  return name.size() == prefix.size() + 6 && name.starts_with(prefix);
}

// Removes ".<name>.XXXXXX" files of savers that died before their rename: nobody holds
// their lock any more. Whatever cannot be examined is left alone.
void remove_temps_in(const std::filesystem::path& folder, const std::string& name) {
  const std::string prefix = "." + name + ".";
  const int dir_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  DIR* dir = ::fdopendir(dir_fd);
  if (!dir) {
    ::close(dir_fd);
    return;
  }
  while (const dirent* d = ::readdir(dir)) {
    if (!is_temp_name(d->d_name, prefix)) continue;
    Fd fd(::openat(dir_fd, d->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {
    }, named{};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid())
      continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a live saver is writing it
    // Only the file that was examined, not one that took its name meanwhile.
    if (::fstatat(dir_fd, d->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == opened.st_ino &&
        named.st_dev == opened.st_dev)
      ::unlinkat(dir_fd, d->d_name, 0);
  }
  ::closedir(dir);
}

// A new temporary file beside the target, locked, and still at its name once locked.
int make_temp(const std::filesystem::path& folder, const std::string& name, std::string& temp) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    temp = (folder / ("." + name + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat opened {
    }, named{};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(temp.c_str(), &named) == 0 &&
        named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
      return fd;
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

}  // namespace

Read read_file(const std::filesystem::path& file, std::string& text, std::string& error) {
  text.clear();
  if (file.empty()) return Read::missing;
  // Non-blocking, so that a FIFO in the file's place cannot hang the program.
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Read::missing;
    error = failed(file, reason(errno));
    return Read::unreadable;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = failed(file, "not a regular file");
    return Read::unreadable;
  }
  if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes) {
    error = failed(file, "larger than any settings file (" + std::to_string(kMaxFileBytes >> 20) + " MiB)");
    return Read::unreadable;
  }
  try {
    text.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[8192];
    for (;;) {
      const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = failed(file, reason(errno));
        return Read::unreadable;
      }
      if (text.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
        error = failed(file, "larger than any settings file");
        return Read::unreadable;
      }
      if (n == 0) break;
      text.append(chunk, static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    text = std::string();
    error = failed(file, "not enough memory to read it");
    return Read::unreadable;
  }
  return Read::ok;
}

std::filesystem::path final_target(const std::filesystem::path& file) {
  std::filesystem::path target = file;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return target;
    link.resize(static_cast<std::size_t>(n));
    const std::filesystem::path next(link);
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

void remove_stale_temps(const std::filesystem::path& file) {
  if (file.empty() || !file.has_filename()) return;
  const std::filesystem::path target = final_target(file);
  remove_temps_in(target.parent_path(), target.filename().string());
}

bool replace_file(const std::filesystem::path& file, std::string_view text, std::string& error) {
  if (file.empty() || !file.has_filename()) {
    error = "no settings file: neither XDG_CONFIG_HOME nor a home folder is known";
    return false;
  }
  const std::filesystem::path target = final_target(file);
  const std::filesystem::path folder = target.parent_path();
  const std::string name = target.filename().string();
  if (!make_folders(folder, error)) return false;

  mode_t mode = 0600;
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      error = failed(file, "too many symbolic links");
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      error = failed(target, "not a regular file");
      return false;
    }
    // A rename would replace it even so (and root may write anything): the mode bits say what the user wants.
    if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
      error = failed(target, "the file is read-only");
      return false;
    }
    mode = st.st_mode & 0777;
  } else if (errno != ENOENT) {
    error = failed(target, reason(errno));
    return false;
  }

  remove_temps_in(folder, name);
  std::string temp;
  Fd fd(make_temp(folder, name, temp));
  if (fd.get() < 0) {
    error = failed(target, "cannot create a temporary file beside it: " + reason(errno));
    return false;
  }
  const bool written = ::fchmod(fd.get(), mode) == 0 && write_all(fd.get(), text) && ::fsync(fd.get()) == 0 &&
                       ::rename(temp.c_str(), target.c_str()) == 0;
  if (!written) {
    error = failed(target, reason(errno));
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable; the new file is already in place if this fails.
  const Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return true;
}

}  // namespace platform::store_file
