// A read-only view of a store with some settings values replaced for one run.
#pragma once

#include <map>
#include <string>

#include "platform/backend.h"

namespace platform {

class OverlayStore : public platform::Store {
 public:
  // `overrides` maps lower-case value names under `key` to their texts.
  OverlayStore(platform::Store& base, std::string key, std::map<std::string, std::string> overrides);

  bool key_exists(const std::string& path) override;
  bool create_key(const std::string& path) override;
  std::optional<std::string> read_value(const std::string& path, const std::string& name) override;
  bool write_value(const std::string& path, const std::string& name, const std::string& data) override;
  void begin_batch() override { base_.begin_batch(); }
  bool end_batch() override { return base_.end_batch(); }
  std::string failure() const override { return base_.failure(); }

 private:
  bool is_key(const std::string& path) const;
  platform::Store& base_;
  std::string key_;
  std::map<std::string, std::string> overrides_;
};

}  // namespace platform
