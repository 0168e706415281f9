// Named locks shared by every process of the user: one flock'ed file per name. A process
// that holds a name may take it again; every hold needs its release.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace platform::qt {

class InstanceLocks {
 public:
  using Handle = std::uintptr_t;
  static constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

  // $XDG_RUNTIME_DIR/<name>.lock, or /tmp/<name>-<uid>.lock when the variable is unset or empty.
  static std::filesystem::path lock_path(const std::string& name);

  ~InstanceLocks();

  Handle open(const std::string& name);  // 0 when the lock file cannot be opened
  bool wait(Handle lock, std::uint32_t timeout_ms);
  bool release(Handle lock);
  void close(Handle lock);

  // Holds of this process on the lock behind a handle (0 for an unknown handle).
  int holds(Handle lock) const;

 private:
  // One entry per name, shared by every handle opened on it: flock conflicts between two
  // descriptors of one process, but a process owns its lock whichever handle it uses.
  struct Entry {
    int fd = -1;
    int holds = 0;
    int handles = 0;
  };
  Entry* entry(Handle lock) const;

  std::map<std::string, Entry> entries_;
  std::map<Handle, std::string> handles_;
  Handle next_ = 1;
};

}  // namespace platform::qt
