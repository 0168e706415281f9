// In-memory store with the registry's case-insensitive names.
#include "platform/store/memory_store.h"

#include "platform/ascii.h"

namespace platform {

// Each path and name is lower-cased before it reaches the nested map, so "Main" and "MAIN" meet in
// one entry and the caller's spelling is not kept.
bool MemoryStore::key_exists(const std::string& path) { return keys_.count(ascii_lower(path)) != 0; }

bool MemoryStore::create_key(const std::string& path) {
  // While read-only, a key already there still counts as created; only a missing one fails.
  if (read_only_) return key_exists(path);
  keys_[ascii_lower(path)];
  return true;
}

std::optional<std::string> MemoryStore::read_value(const std::string& path, const std::string& name) {
  auto k = keys_.find(ascii_lower(path));
  if (k == keys_.end()) return std::nullopt;
  auto v = k->second.find(ascii_lower(name));
  if (v == k->second.end()) return std::nullopt;
  return v->second;
}

bool MemoryStore::write_value(const std::string& path, const std::string& name, const std::string& data) {
  if (read_only_) return false;
  // Adds the key when it is missing, so create_key need not come first.
  keys_[ascii_lower(path)][ascii_lower(name)] = data;
  return true;
}

}  // namespace platform
