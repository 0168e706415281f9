// Tests, tools and benchmarks run on the memory backend from their first line on: this
// object is part of each such executable (veltrane_backend_for), and chooses it while the
// executable's globals are made.
#include "platform/headless/headless_backend.h"

namespace {
[[maybe_unused]] const bool chosen = [] {
  platform::set_backend(platform::headless());
  return true;
}();
}  // namespace
