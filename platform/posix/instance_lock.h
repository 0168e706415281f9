// Named locks shared by every process of the user: one flock'ed file per name, in a folder
// that only the user can write. A process that holds a name may take it again; every hold
// needs its release. A lock that cannot be had for any reason but another holder is
// "unguarded": it always succeeds, and why is said once on standard error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace platform::posix {

class InstanceLocks {
 public:
  using Handle = std::uintptr_t;
  static constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

  // $XDG_RUNTIME_DIR when it names a folder of the user's that nobody else can write;
  // otherwise the private folder ${TMPDIR:-/tmp}/veltrane-<uid>, made with mode 0700 when
  // missing. Empty, with the reason in `why`, when neither can be trusted.
  static std::filesystem::path lock_folder(std::string& why);
  // <folder>/<name>.lock, or empty when there is no trusted folder.
  static std::filesystem::path lock_path(const std::string& name);

  ~InstanceLocks();

  Handle open(const std::string& name);  // never 0: an unusable lock file gives an unguarded lock
  bool wait(Handle lock, std::uint32_t timeout_ms);
  bool release(Handle lock);
  void close(Handle lock);

  // Holds of this process on the lock behind a handle (0 for an unknown handle).
  int holds(Handle lock) const;
  // True while the lock behind the handle really excludes other processes.
  bool guarded(Handle lock) const;

 private:
  // One entry per name, shared by every handle opened on it: flock conflicts between two
  // descriptors of one process, but a process owns its lock whichever handle it uses.
  struct Entry {
    int fd = -1;  // -1: unguarded
    int holds = 0;
    int handles = 0;
  };
  Entry* entry(Handle lock) const;
  void go_unguarded(Entry& e, const std::string& name, const std::string& why);

  std::map<std::string, Entry> entries_;
  std::map<Handle, std::string> handles_;
  Handle next_ = 1;
};

// The process's one set of locks. A lock opened by a global object during start-up, before
// the program has chosen its backend, stays valid on whichever backend it then runs.
InstanceLocks& process_locks();

}  // namespace platform::posix
