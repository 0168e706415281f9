// Registry calls over the store: open keys are handles to key paths.
#include "framework/registry.h"

#include <cstring>
#include <map>
#include <string>

#include "platform/backend.h"

namespace {
// Maps registry calls onto the backend's settings store. An open key is just a number standing for
// a path in a table: opening or creating joins the parent's path with the sub key and adds an
// entry, and later calls turn the handle back into its path before asking the store.
// HKEY_CURRENT_USER needs no entry and stands for the empty path. CRegBatch brackets such calls
// between begin_batch and end_batch on the same store.
std::map<HKEY, std::string>& open_keys() {
  static std::map<HKEY, std::string> keys;
  return keys;
}
HKEY next_handle = 0x1000;

bool path_of(HKEY key, std::string& path) {
  if (key == HKEY_CURRENT_USER) {
    path.clear();
    return true;
  }
  auto it = open_keys().find(key);
  if (it == open_keys().end()) return false;
  path = it->second;
  return true;
}

// Puts a separator only between two non-empty parts: an empty base with "A" gives "A", and a null
// or empty sub key names the base itself.
std::string join(const std::string& base, const char* sub) {
  std::string s = sub ? sub : "";
  if (base.empty()) return s;
  if (s.empty()) return base;
  return base + "\\" + s;
}

// Numbers only count up, and reg_reset_handles leaves the counter alone, so a stale handle does
// not come to mean the next key opened.
HKEY new_handle(const std::string& path) {
  const HKEY h = next_handle++;
  open_keys()[h] = path;
  return h;
}
}  // namespace

LONG RegOpenKeyExA(HKEY root, const char* sub_key, DWORD /*options*/, REGSAM /*access*/, HKEY* result) {
  std::string base;
  if (!result || !path_of(root, base)) return ERROR_INVALID_HANDLE;
  const std::string path = join(base, sub_key);
  if (!platform::backend().store().key_exists(path)) return ERROR_FILE_NOT_FOUND;
  *result = new_handle(path);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY root, const char* sub_key, DWORD /*reserved*/, char* /*class_name*/, DWORD /*options*/,
                     REGSAM /*access*/, void* /*security*/, HKEY* result, DWORD* disposition) {
  std::string base;
  if (!result || !path_of(root, base)) return ERROR_INVALID_HANDLE;
  const std::string path = join(base, sub_key);
  auto& store = platform::backend().store();
  // Must be asked before create_key, or the disposition could not tell a new key from an old one.
  const bool existed = store.key_exists(path);
  if (!existed && !store.create_key(path)) return ERROR_ACCESS_DENIED;
  if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = new_handle(path);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* name, DWORD* /*reserved*/, DWORD* type, BYTE* data, DWORD* size) {
  std::string path;
  if (!path_of(key, path)) return ERROR_INVALID_HANDLE;
  auto value = platform::backend().store().read_value(path, name ? name : "");
  if (!value) return ERROR_FILE_NOT_FOUND;
  // A string value is returned with its terminating zero, as it was stored.
  const DWORD needed = static_cast<DWORD>(value->size() + 1);
  if (type) *type = REG_SZ;
  if (data) {
    // The value "12" needs 3 bytes; with a smaller buffer nothing is copied and the size comes
    // back as 3. A null data pointer asks for type and size alone.
    if (!size || *size < needed) {
      if (size) *size = needed;
      return ERROR_MORE_DATA;
    }
    const std::string& text = *value;
    std::memcpy(data, text.data(), text.size());
    data[text.size()] = 0;
  }
  if (size) *size = needed;
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD size) {
  std::string path;
  // Values can be read at the root path but not written there.
  if (!path_of(key, path) || key == HKEY_CURRENT_USER) return ERROR_INVALID_HANDLE;
  std::string text = data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
  // The store keeps a string without its terminating zero; a query adds it back.
  if (type == REG_SZ && !text.empty() && text.back() == '\0') text.pop_back();
  return platform::backend().store().write_value(path, name ? name : "", text) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  return open_keys().erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

void reg_reset_handles() { open_keys().clear(); }

CRegBatch::CRegBatch() : store_(platform::backend().store()) { store_.begin_batch(); }

CRegBatch::~CRegBatch() {
  if (open_) store_.end_batch();
}

BOOL CRegBatch::Commit() {
  if (!open_) return TRUE;
  // Cleared before end_batch, so the destructor does not end the batch again even when saving
  // fails. A second Commit answers TRUE regardless, so the first result is the one to keep.
  open_ = false;
  return store_.end_batch() ? TRUE : FALSE;
}

std::string CRegBatch::Failure() const { return store_.failure(); }
