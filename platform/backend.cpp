// The one backend the executable chose at start.
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
Backend* chosen_backend = nullptr;
}  // namespace

void set_backend(Backend& chosen) { chosen_backend = &chosen; }

bool backend_chosen() { return chosen_backend != nullptr; }

Backend& backend() {
  if (!chosen_backend) {
    std::fputs("veltrane: no platform backend was chosen before its first use\n", stderr);
    std::abort();
  }
  return *chosen_backend;
}

}  // namespace platform
