// Resets the program's global objects and the headless backend, as at process start.
#include "tests/support/program_state.h"

#include "platform/headless/headless_backend.h"

#include "app/shell.h"
#include "framework/registry.h"
#include "res/resources.h"

void reset_program_state() {
  // Each layer resets what it defines, while the backend still holds its windows and locks.
  reset_app_state();
  platform::headless().reset();
  fw::register_resources(res::program_resources());
  reg_reset_handles();
}
