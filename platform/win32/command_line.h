// The command line as the program sees it: what follows the program's own name.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

// Skips the program name (quoted, or up to the first blank) and the blanks after it, as the
// system's own parser does; the rest is returned unchanged, so "/c:1234" and "/p 1234" reach
// the program as the host wrote them.
std::string arguments_after_program(std::string_view command_line);

}  // namespace platform::win32
