// The named lock over the backend's lock service.
#include "framework/cmutex.h"

#include "platform/backend.h"

CMutex::CMutex(BOOL /*initially_own*/, const char* name, void* /*security*/) : name_(name ? name : "") {
  handle_ = platform::backend().open_named_lock(name_);
}

CMutex::~CMutex() {
  if (handle_) platform::backend().close_named_lock(handle_);
}

BOOL CMutex::Lock(DWORD timeout) {
  return handle_ && platform::backend().wait_named_lock(handle_, timeout) ? TRUE : FALSE;
}

BOOL CMutex::Unlock() { return handle_ && platform::backend().release_named_lock(handle_) ? TRUE : FALSE; }

void CMutex::reopen() {
  if (handle_) platform::backend().close_named_lock(handle_);
  handle_ = platform::backend().open_named_lock(name_);
}
