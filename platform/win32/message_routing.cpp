// The routing rules for messages sent to the program's windows.
#include "platform/win32/message_routing.h"

#include "platform/win32_codes.h"

namespace platform::win32 {
Delivery route_message(WindowRole role, std::uint32_t message, bool from_pump) {
  if (from_pump) return Delivery::program;
  switch (role) {
    case WindowRole::rain:
      // The run loop ends a preview on a command it pumps, so a sent one is queued for it;
      // and it re-lays the rain over a new screen layout, which the system sends.
      return message == WM_COMMAND || message == WM_SYSCOMMAND || message == WM_DISPLAYCHANGE ? Delivery::post
                                                                                              : Delivery::system;
    case WindowRole::dialog:
      // The user's actions on controls reach the program queued, in the order they happened,
      // and its handlers run inside its own pump.
      return message == WM_COMMAND || message == WM_HSCROLL || message == WM_MOVE ? Delivery::post : Delivery::system;
  }
  return Delivery::system;
}

}  // namespace platform::win32
