// Overrides win over the stored values; nothing is ever written through.
#include "platform/store/overlay_store.h"

#include "platform/ascii.h"
#include "platform/store/memory_store.h"

namespace platform {

// Reads of one key try the overrides first and fall back to the base store, while both writing
// calls just return false. The key is lower-cased here but the override names are not, and
// read_value searches in lower case, so callers must pass names such as "width", not "Width".
OverlayStore::OverlayStore(platform::Store& base, std::string key, std::map<std::string, std::string> overrides)
    : base_(base), key_(platform::ascii_lower(std::move(key))), overrides_(std::move(overrides)) {}

bool OverlayStore::is_key(const std::string& path) const { return platform::ascii_lower(path) == key_; }

bool OverlayStore::key_exists(const std::string& path) {
  // An empty override set does not make the key exist.
  return (is_key(path) && !overrides_.empty()) || base_.key_exists(path);
}

bool OverlayStore::create_key(const std::string& /*path*/) { return false; }

std::optional<std::string> OverlayStore::read_value(const std::string& path, const std::string& name) {
  if (is_key(path)) {
    auto it = overrides_.find(platform::ascii_lower(name));
    if (it != overrides_.end()) return it->second;
  }
  return base_.read_value(path, name);
}

bool OverlayStore::write_value(const std::string&, const std::string&, const std::string&) { return false; }

}  // namespace platform
