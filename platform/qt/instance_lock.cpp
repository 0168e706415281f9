// The per-user instance lock on Linux: flock on a file that only its owner can open.
// The kernel drops the lock when the process ends, so a crash leaves no stale lock.
#include "platform/qt/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace platform::qt {

namespace {
constexpr auto kPollInterval = std::chrono::milliseconds(5);

bool try_lock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}
}  // namespace

std::filesystem::path InstanceLocks::lock_path(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::filesystem::path(runtime) / (name + ".lock");
  return std::filesystem::path("/tmp") / (name + "-" + std::to_string(::getuid()) + ".lock");
}

InstanceLocks::~InstanceLocks() {
  for (auto& [name, e] : entries_)
    if (e.fd >= 0) ::close(e.fd);
}

InstanceLocks::Handle InstanceLocks::open(const std::string& name) {
  Entry& e = entries_[name];
  if (e.fd < 0) {
    // O_NOFOLLOW: a symbolic link planted at the path must not redirect us to another file.
    e.fd = ::open(lock_path(name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (e.fd < 0) {
      entries_.erase(name);
      return 0;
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
    if (try_lock(e->fd)) {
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
  if (--e->holds == 0) ::flock(e->fd, LOCK_UN);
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
  ::close(e->second.fd);
  entries_.erase(e);
}

int InstanceLocks::holds(Handle lock) const {
  const Entry* e = entry(lock);
  return e ? e->holds : 0;
}

}  // namespace platform::qt
