// The settings store on Linux: one INI file per user. A batch reads the file at its first
// call and writes what changed in one replacement at its end, so a load costs one reading
// and a save one atomic replacement; outside a batch every call reads the file afresh.
#include "platform/store/ini_store.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

std::filesystem::path home_folder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return {};
}

// Opens a batch for one call made outside any batch.
class Batch {
 public:
  explicit Batch(Store& store) : store_(store) { store_.begin_batch(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  ~Batch() {
    if (!ended_) store_.end_batch();
  }
  bool end() {
    ended_ = true;
    return store_.end_batch();
  }

 private:
  Store& store_;
  bool ended_ = false;
};

}  // namespace

IniStore::IniStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path IniStore::default_path() {
  std::filesystem::path config;
  // A relative value is not a valid base folder and is ignored, as for an unset one.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    config = xdg;
  } else {
    const std::filesystem::path home = home_folder();
    if (home.empty()) return {};
    config = home / ".config";
  }
  return config / "veltrane" / "registry.ini";
}

void IniStore::begin_batch() {
  if (depth_++ > 0) return;
  loaded_ = wrote_ = false;
  failure_.clear();
}

store_file::Read IniStore::document() {
  if (loaded_) return read_;
  loaded_ = true;
  std::string error;
  try {
    std::string text;
    read_ = store_file::read_file(file_, text, error);
    if (read_ == store_file::Read::ok && !document_.parse(std::move(text))) {
      read_ = store_file::Read::unreadable;
      error = file_.string() + ": more than " + std::to_string(ini::kMaxEntries) + " sections and values";
    }
  } catch (const std::bad_alloc&) {
    read_ = store_file::Read::unreadable;
    error = file_.string() + ": not enough memory to read it";
  }
  if (read_ != store_file::Read::ok) document_.parse({});
  if (read_ == store_file::Read::unreadable) failure_ = error;
  if (read_ == store_file::Read::ok && !reported_) report_unreadable();
  return read_;
}

// Once for the store: a hand edit that is ignored is named, not silently dropped.
void IniStore::report_unreadable() {
  reported_ = true;
  for (const ini::Document::Unreadable& u : document_.unreadable())
    std::fprintf(stderr, "veltrane: %s line %zu cannot be read and is left as it is: %s\n", file_.c_str(), u.number,
                 ini::quote_line(document_.unreadable_text(u)).c_str());
  if (const std::size_t more = document_.unreadable_count() - document_.unreadable().size(); more > 0)
    std::fprintf(stderr, "veltrane: %s: %zu more lines cannot be read and are left as they are\n", file_.c_str(), more);
}

bool IniStore::refuse(const std::string& why) {
  if (failure_.empty()) failure_ = why;
  return false;
}

bool IniStore::end_batch() {
  if (depth_ == 0 || --depth_ > 0) return true;
  const bool changed = loaded_ && read_ != store_file::Read::unreadable && document_.changed();
  loaded_ = false;
  if (!changed) {
    document_.parse({});  // the next batch reads the file afresh
    // A save that found everything stored already still clears what crashed saves left.
    if (wrote_ && read_ != store_file::Read::unreadable) store_file::remove_stale_temps(file_);
    return true;
  }
  std::string error;
  bool stored = false;
  try {
    stored = store_file::replace_file(file_, document_.text(), error);
  } catch (const std::bad_alloc&) {
    error = file_.string() + ": not enough memory to write it";
  }
  document_.parse({});
  if (!stored) failure_ = error;
  return stored;
}

bool IniStore::key_exists(const std::string& path) {
  Batch batch(*this);
  return document() == store_file::Read::ok && document_.key_exists(path);
}

std::optional<std::string> IniStore::read_value(const std::string& path, const std::string& name) {
  Batch batch(*this);
  if (document() != store_file::Read::ok) return std::nullopt;
  return document_.read_value(path, name);
}

bool IniStore::create_key(const std::string& path) {
  Batch batch(*this);
  wrote_ = true;
  // Never overwrite what could not be read.
  if (document() == store_file::Read::unreadable) return false;
  if (!document_.create_key(path)) return refuse(file_.string() + ": a key path cannot hold ']' or line breaks");
  return batch.end();
}

bool IniStore::write_value(const std::string& path, const std::string& name, const std::string& data) {
  Batch batch(*this);
  wrote_ = true;
  if (document() == store_file::Read::unreadable) return false;
  if (!document_.write_value(path, name, data))
    return refuse(file_.string() + ": a key path or value name cannot hold that text");
  return batch.end();
}

}  // namespace platform
