// The per-user instance lock on Linux: flock on a file that only its owner can open, in a
// folder that only its owner can write. The kernel drops the lock when the process ends, so
// a crash leaves no stale lock.
#include "platform/posix/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace platform::posix {

namespace {
constexpr auto kPollInterval = std::chrono::milliseconds(5);

enum class Try { locked, held_elsewhere, failed };

Try try_lock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Try::locked;
    if (errno == EWOULDBLOCK) return Try::held_elsewhere;
    if (errno != EINTR) return Try::failed;
  }
}

// Nobody but the user may make or replace files in it.
bool trusted_folder(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

std::filesystem::path private_folder(std::string& why) {
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path base = tmp && *tmp == '/' ? tmp : "/tmp";
  std::filesystem::path folder = base / ("veltrane-" + std::to_string(::geteuid()));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    why = "cannot make " + folder.string() + ": " + std::strerror(errno);
    return {};
  }
  struct stat st {};
  // lstat: a planted symbolic link is not our folder.
  if (::lstat(folder.c_str(), &st) != 0 || !trusted_folder(st) || (st.st_mode & 077) != 0) {
    why = folder.string() + " is not a private folder of this user";
    return {};
  }
  return folder;
}
}  // namespace

std::filesystem::path InstanceLocks::lock_folder(std::string& why) {
  // A runtime folder that is missing, relative or open to others is not used.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    struct stat st {};
    if (::stat(runtime, &st) == 0 && trusted_folder(st)) return runtime;
  }
  return private_folder(why);
}

std::filesystem::path InstanceLocks::lock_path(const std::string& name) {
  std::string why;
  const std::filesystem::path folder = lock_folder(why);
  return folder.empty() ? folder : folder / (name + ".lock");
}

InstanceLocks::~InstanceLocks() {
  for (auto& [name, e] : entries_)
    if (e.fd >= 0) ::close(e.fd);
}

void InstanceLocks::go_unguarded(Entry& e, const std::string& name, const std::string& why) {
  if (e.fd >= 0) ::close(e.fd);
  e.fd = -1;
  std::fprintf(stderr, "veltrane: instance lock %s: %s; running without it\n", name.c_str(), why.c_str());
}

InstanceLocks::Handle InstanceLocks::open(const std::string& name) {
  const bool known = entries_.count(name) != 0;
  Entry& e = entries_[name];
  if (!known) {
    std::string why;
    const std::filesystem::path folder = lock_folder(why);
    const std::filesystem::path path = folder.empty() ? folder : folder / (name + ".lock");
    // O_NOFOLLOW: a symbolic link planted at the path must not redirect us to another file.
    e.fd = path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    const int open_error = errno;
    struct stat st {};
    if (path.empty()) {
      go_unguarded(e, name, why);
    } else if (e.fd < 0) {
      go_unguarded(e, name, "cannot open " + path.string() + ": " + std::strerror(open_error));
    } else if (::fstat(e.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
      // Anyone else who can open it could hold it and keep every start out.
      go_unguarded(e, name, path.string() + " is not a private file of this user");
    }
  }
  ++e.handles;
  const Handle h = next_++;
  handles_[h] = name;
  return h;
}

InstanceLocks::Entry* InstanceLocks::entry(Handle lock) const {
  auto it = handles_.find(lock);
  if (it == handles_.end()) return nullptr;
  auto e = entries_.find(it->second);
  return e == entries_.end() ? nullptr : const_cast<Entry*>(&e->second);
}

bool InstanceLocks::wait(Handle lock, std::uint32_t timeout_ms) {
  Entry* e = entry(lock);
  if (!e) return false;
  if (e->holds > 0) {
    ++e->holds;
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const Try got = e->fd < 0 ? Try::locked : try_lock(e->fd);
    if (got == Try::failed) go_unguarded(*e, handles_.at(lock), std::string("flock: ") + std::strerror(errno));
    if (got != Try::held_elsewhere) {
      e->holds = 1;
      return true;
    }
    if (timeout_ms == 0) return false;
    if (timeout_ms != kInfinite && std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool InstanceLocks::release(Handle lock) {
  Entry* e = entry(lock);
  if (!e || e->holds == 0) return false;
  if (--e->holds == 0 && e->fd >= 0) ::flock(e->fd, LOCK_UN);
  return true;
}

void InstanceLocks::close(Handle lock) {
  auto it = handles_.find(lock);
  if (it == handles_.end()) return;
  const std::string name = it->second;
  handles_.erase(it);
  auto e = entries_.find(name);
  if (e == entries_.end() || --e->second.handles > 0) return;
  // Closing the last descriptor of the file also drops a lock still held through it.
  if (e->second.fd >= 0) ::close(e->second.fd);
  entries_.erase(e);
}

int InstanceLocks::holds(Handle lock) const {
  const Entry* e = entry(lock);
  return e ? e->holds : 0;
}

bool InstanceLocks::guarded(Handle lock) const {
  const Entry* e = entry(lock);
  return e && e->fd >= 0;
}

InstanceLocks& process_locks() {
  static auto* locks = new InstanceLocks();  // never destroyed: global objects close theirs at exit
  return *locks;
}

}  // namespace platform::posix
