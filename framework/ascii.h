// ASCII case folding for the program: registry names and command-line switches compare
// without regard to the case of A-Z (defined beside the backend interface, which the stores
// share).
#pragma once

#include "platform/ascii.h"

namespace fw {
using platform::ascii_lower;
using platform::ascii_upper;
using platform::same_ascii_name;
}  // namespace fw
