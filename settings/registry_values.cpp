// Reading and writing one text value under a key of the current user's registry.
#include <cstring>

#include "settings/saver_settings.h"

namespace {
constexpr DWORD kBufferBytes = 1024;
// Two bytes short of the buffer, so a terminating zero always fits after the data.
constexpr DWORD kAnnouncedBytes = 1022;
}  // namespace

std::string reg_read_string(const std::string& key, const std::string& name) {
  HKEY handle = 0;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &handle) != ERROR_SUCCESS) return "";
  BYTE buffer[kBufferBytes];
  DWORD size = kAnnouncedBytes;
  const LONG queried = RegQueryValueExA(handle, name.c_str(), nullptr, nullptr, buffer, &size);
  const LONG closed = RegCloseKey(handle);
  if (queried != ERROR_SUCCESS || closed != ERROR_SUCCESS) return "";
  // A size beyond what was announced is not to be trusted with this buffer.
  if (size > kAnnouncedBytes) return "";
  buffer[size] = 0;
  return std::string(reinterpret_cast<const char*>(buffer), std::strlen(reinterpret_cast<const char*>(buffer)));
}

BOOL reg_write_string(const std::string& key, const std::string& name, const std::string& text) {
  HKEY handle = 0;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &handle, &disposition) != ERROR_SUCCESS)
    return FALSE;
  const DWORD bytes = static_cast<DWORD>(text.size() + 1);
  if (RegSetValueExA(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) !=
      ERROR_SUCCESS) {
    RegCloseKey(handle);
    return FALSE;
  }
  return RegCloseKey(handle) == ERROR_SUCCESS ? TRUE : FALSE;
}
