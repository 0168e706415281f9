// A named lock shared by every process of the user.
#pragma once

#include <string>

#include "framework/win_types.h"

class CMutex {
 public:
  CMutex(BOOL initially_own, const char* name, void* security = nullptr);
  ~CMutex();
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  // TRUE only when the wait succeeds; an owner succeeds again at once.
  BOOL Lock(DWORD timeout = INFINITE);
  BOOL Unlock();

  // Framework and test use: closes the named lock; the next use opens it again.
  void reopen();

 private:
  std::uintptr_t opened();  // the handle, opening the lock first if need be; 0 when it cannot

  std::string name_;
  std::uintptr_t handle_ = 0;
};
