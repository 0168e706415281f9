// Registry-style calls over the backend's settings store.
#pragma once

#include <string>

#include "framework/win_types.h"

namespace platform {
class Store;
}

LONG RegOpenKeyExA(HKEY root, const char* sub_key, DWORD options, REGSAM access, HKEY* result);
LONG RegCreateKeyExA(HKEY root, const char* sub_key, DWORD reserved, char* class_name, DWORD options, REGSAM access,
                     void* security, HKEY* result, DWORD* disposition);
LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegCloseKey(HKEY key);

// Framework and test use: forgets every open key.
void reg_reset_handles();

// Not a Win32 call: groups the registry calls made while it lives into one load or one save,
// which the store may serve from one reading and store in one atomic write at Commit.
class CRegBatch {
 public:
  CRegBatch();
  ~CRegBatch();  // ends the batch if Commit was not called
  CRegBatch(const CRegBatch&) = delete;
  CRegBatch& operator=(const CRegBatch&) = delete;

  // TRUE when what the batch wrote is stored.
  BOOL Commit();
  // After a failed write or Commit: the store's name and the reason.
  std::string Failure() const;

 private:
  platform::Store& store_;
  bool open_ = true;
};
