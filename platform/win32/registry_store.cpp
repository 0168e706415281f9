// Registry access for the settings store. Reads never create anything; a write creates the
// missing keys of its path.
#include "platform/win32/registry_store.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform::win32 {
namespace {

// An open key, closed when it goes out of scope.
class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (handle_) RegCloseKey(handle_);
  }
  bool open(const std::string& path, REGSAM access) {
    return RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, access, &handle_) == ERROR_SUCCESS;
  }
  LONG create(const std::string& path) {
    DWORD disposition = 0;
    return RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, &handle_, &disposition);
  }
  HKEY get() const { return handle_; }

 private:
  HKEY handle_ = nullptr;
};

// The system's text for an error code, without its line break.
std::string system_text(LONG status) {
  char text[256] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 static_cast<DWORD>(status), 0, text, sizeof text, nullptr);
  std::string s(text, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s.empty() ? "error " + std::to_string(status) : s;
}

}  // namespace

bool RegistryStore::key_exists(const std::string& path) {
  Key key;
  return key.open(path, KEY_READ);
}

bool RegistryStore::create_key(const std::string& path) {
  Key key;
  return key.create(path) == ERROR_SUCCESS;
}

std::optional<std::string> RegistryStore::read_value(const std::string& path, const std::string& name) {
  Key key;
  if (!key.open(path, KEY_QUERY_VALUE)) return std::nullopt;
  DWORD type = REG_NONE, size = 0;
  if (RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  std::vector<BYTE> data(size);
  // The value may change between the two queries; a longer one is read again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD got = static_cast<DWORD>(data.size());
    const LONG status = RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, data.data(), &got);
    if (status == ERROR_MORE_DATA) {
      data.resize(got);
      continue;
    }
    if (status != ERROR_SUCCESS) return std::nullopt;
    data.resize(got);
    // Strings are kept without the terminating zero they were stored with; any other type
    // is its data as it is.
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && !data.empty() && data.back() == 0) data.pop_back();
    return std::string(data.begin(), data.end());
  }
  return std::nullopt;
}

bool RegistryStore::write_value(const std::string& path, const std::string& name, const std::string& data) {
  Key key;
  LONG status = key.create(path);
  if (status == ERROR_SUCCESS)
    status = RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                            static_cast<DWORD>(data.size() + 1));
  if (status == ERROR_SUCCESS) return true;
  failure_ = "HKEY_CURRENT_USER\\" + path + ": " + system_text(status);
  return false;
}

}  // namespace platform::win32
