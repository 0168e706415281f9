/*
 * Picks the store at the first get() and returns that same object from then on; overrides given
 * later have no effect.
 */
#include "platform/store/user_store.h"

#include "platform/store/ini_store.h"
#include "platform/store/overlay_store.h"

namespace platform {

void UserStore::use_overrides(std::string key, std::map<std::string, std::string> values) {
  key_ = std::move(key);
  overrides_ = std::move(values);
}

Store& UserStore::get() {
  if (store_) return *store_;
  stored_ = std::make_unique<IniStore>(IniStore::default_path());
  // The overlay works on *stored_ by reference, so stored_ is moved out only without overrides.
  if (overrides_.empty()) store_ = std::move(stored_);
  else store_ = std::make_unique<OverlayStore>(*stored_, key_, overrides_);
  return *store_;
}

}  // namespace platform
