// The settings store over the current user's registry: key paths below HKEY_CURRENT_USER,
// values stored as REG_SZ text.
#pragma once

#include "platform/backend.h"

namespace platform::win32 {

class RegistryStore : public Store {
 public:
  bool key_exists(const std::string& path) override;
  bool create_key(const std::string& path) override;
  std::optional<std::string> read_value(const std::string& path, const std::string& name) override;
  bool write_value(const std::string& path, const std::string& name, const std::string& data) override;
  std::string failure() const override { return failure_; }

 private:
  std::string failure_;  // the key and the system's text for the last failed write
};

}  // namespace platform::win32
