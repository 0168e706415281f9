// A store kept in memory only: tests and runs that must not touch the user's settings.
#pragma once

#include <map>
#include <string>

#include "platform/backend.h"

namespace platform {

class MemoryStore : public Store {
 public:
  bool key_exists(const std::string& path) override;
  bool create_key(const std::string& path) override;
  std::optional<std::string> read_value(const std::string& path, const std::string& name) override;
  bool write_value(const std::string& path, const std::string& name, const std::string& data) override;
  std::string failure() const override { return read_only_ ? "the settings store: it is read-only" : ""; }

  void clear() { keys_.clear(); }
  // Test hook: every write fails while set.
  void set_read_only(bool on) { read_only_ = on; }

 private:
  std::map<std::string, std::map<std::string, std::string>> keys_;  // lower-cased path and name
  bool read_only_ = false;
};

}  // namespace platform
