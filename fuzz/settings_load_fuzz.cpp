// Settings loading from any store file: the record keeps its limits, a save succeeds, and a
// load of what was saved gives the same record back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/headless/headless_backend.h"
#include "platform/store/ini_store.h"
#include "settings/saver_settings.h"
#include "settings/settings_table.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "settings load: %s\n", what);
  std::abort();
}

// One folder of its own for the whole run, below TMPDIR.
const std::filesystem::path& store_file() {
  static const std::filesystem::path file = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/veltrane-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern) / "registry.ini";
  }();
  return file;
}

// Each limited value within its range, and a minimum not above the maximum it follows.
bool within_limits(const SaverSettings& s) {
  for (const SettingRow& row : settings_table()) {
    if (row.limit.kind == SettingLimit::Kind::none) continue;
    const std::int32_t value = setting_value(s, row);
    const SettingRange range = setting_range(row);
    if (value < range.low || value > range.high) return false;
    if (row.limit.ceiling_field && value > s.*row.limit.ceiling_field) return false;
  }
  return true;
}

// The store names a file's unreadable lines on standard error; a run of millions of files
// keeps them out of the log, where only findings belong.
void load_quietly() {
  static const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (quiet >= 0 && saved >= 0) ::dup2(quiet, STDERR_FILENO);
  load_settings();
  if (saved >= 0) {
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (std::FILE* f = std::fopen(store_file().c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  saver_settings = default_settings();  // as at process start
  platform::IniStore store(store_file());
  platform::headless().use_store(&store);
  load_quietly();
  const SaverSettings loaded = saver_settings;
  check(within_limits(loaded), "a loaded record breaks the limits");
  check(cell_width == (loaded.lines_font != 0 ? 14 : 17), "the cell pitch does not follow the glyph size");
  check(save_settings(), "a save of a readable file failed");
  saver_settings = default_settings();
  saver_settings.lines_cnt = 399;  // far from anything stored, so each field must come from the store
  load_settings();
  check(saver_settings == loaded, "a saved record does not load back");
  platform::headless().use_store(nullptr);
  return 0;
}
