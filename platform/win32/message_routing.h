// Which way a message that reaches one of the program's native windows travels. The program
// sees messages in its own pump; the system sends some straight to the window procedure
// instead (a command, a control's notification, a move), and those must still reach it.
#pragma once

#include <cstdint>

namespace platform::win32 {

enum class WindowRole {
  rain,    // the saver and preview windows: the run loop tests the messages it pumps
  dialog,  // the settings dialog: control notifications, moves
};

enum class Delivery {
  program,  // hand it to the program's window procedure now
  post,     // post a copy, so the program's pump takes (and tests) it
  system,   // the system's default processing alone
};

// `from_pump`: the message is the one the program's own pump is dispatching.
Delivery route_message(WindowRole role, std::uint32_t message, bool from_pump);

}  // namespace platform::win32
