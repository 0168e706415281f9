// The settings store of a desktop backend: the user's INI file, or an overlay of it that
// holds this run's settings from the command line without writing them back. Made at the
// first use, so the overrides are given before it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/backend.h"

namespace platform {

class UserStore {
 public:
  // Settings values under `key` that replace the stored ones for this run.
  void use_overrides(std::string key, std::map<std::string, std::string> values);
  Store& get();

 private:
  std::unique_ptr<Store> stored_;
  std::unique_ptr<Store> store_;  // stored_, or an overlay of it
  std::string key_;
  std::map<std::string, std::string> overrides_;
};

}  // namespace platform
