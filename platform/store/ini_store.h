// The settings store on Linux: one INI file per user, one section per key path and one
// name=value line per value. Reads tolerate a missing or damaged file; every write
// replaces the file atomically (temporary file in the same folder, flush, rename).
#pragma once

#include <filesystem>

#include "platform/backend.h"

namespace platform {

class IniStore : public Store {
 public:
  explicit IniStore(std::filesystem::path file);

  // $XDG_CONFIG_HOME/veltrane/registry.ini, or ~/.config/veltrane/registry.ini when it is unset.
  static std::filesystem::path default_path();

  const std::filesystem::path& path() const { return file_; }

  bool key_exists(const std::string& path) override;
  bool create_key(const std::string& path) override;
  std::optional<std::string> read_value(const std::string& path, const std::string& name) override;
  bool write_value(const std::string& path, const std::string& name, const std::string& data) override;

 private:
  std::filesystem::path file_;
};

}  // namespace platform
