// The renderer's options on any argument list: an accepted one is within the documented limits,
// and a refused one always says why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/render_options.h"

namespace {
void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "render options: %s\n", what);
  std::abort();
}
}  // namespace

// The input is the arguments separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back() += static_cast<char>(data[i]);
  }
  std::string error;
  const auto o = tools::parse_render_options(args, error);
  if (!o) {
    check(!error.empty(), "refused without a reason");
    return 0;
  }
  check(o->width >= 10 && o->width <= 16384 && o->height >= 10 && o->height <= 16384, "size out of range");
  check(o->frames >= 1 && o->frames <= 1000000, "frames out of range");
  check(!o->out.empty(), "no output file");
  for (const auto& [name, value] : o->settings) check(name.rfind("lines_", 0) == 0, "an unknown setting");
  return 0;
}
