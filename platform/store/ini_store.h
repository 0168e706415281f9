// The settings store on Linux: one INI file per user, one section per key path and one
// name=value line per value. Reads tolerate a missing or damaged file. A batch (one load or
// one save) reads the file once and writes it once, in one atomic replacement; a call
// outside a batch is a batch of its own.
#pragma once

#include <filesystem>
#include <string>

#include "platform/backend.h"
#include "platform/store/ini_document.h"
#include "platform/store/store_file.h"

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

  void begin_batch() override;
  bool end_batch() override;
  std::string failure() const override { return failure_; }

 private:
  // The document of this batch, read from the file at its first use.
  store_file::Read document();
  bool refuse(const std::string& why);
  void report_unreadable();

  std::filesystem::path file_;
  int depth_ = 0;
  bool loaded_ = false;
  bool wrote_ = false;     // the batch made a write, whether or not it changed anything
  bool reported_ = false;  // the file's unreadable lines were named
  store_file::Read read_ = store_file::Read::missing;
  ini::Document document_;
  std::string failure_;
};

}  // namespace platform
