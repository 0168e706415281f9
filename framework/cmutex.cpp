// The named lock over the backend's lock service. It is opened at its first use, not when
// the object is made: a global lock is made before main has chosen the backend, and a run
// that never takes it (a hack) leaves no trace of it.
#include "framework/cmutex.h"

#include "platform/backend.h"

CMutex::CMutex(BOOL /*initially_own*/, const char* name, void* /*security*/) : name_(name ? name : "") {}

CMutex::~CMutex() {
  if (handle_) platform::backend().close_named_lock(handle_);
}

std::uintptr_t CMutex::opened() {
  if (!handle_) handle_ = platform::backend().open_named_lock(name_);
  return handle_;
}

BOOL CMutex::Lock(DWORD timeout) {
  const std::uintptr_t lock = opened();
  return lock && platform::backend().wait_named_lock(lock, timeout) ? TRUE : FALSE;
}

BOOL CMutex::Unlock() {
  const std::uintptr_t lock = opened();
  return lock && platform::backend().release_named_lock(lock) ? TRUE : FALSE;
}

void CMutex::reopen() {
  if (handle_) platform::backend().close_named_lock(handle_);
  handle_ = 0;
}
