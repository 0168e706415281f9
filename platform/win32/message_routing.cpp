// The routing rules for messages sent to the program's windows.
#include "platform/win32/message_routing.h"

namespace platform::win32 {
namespace {
constexpr std::uint32_t kMove = 0x0003, kCommand = 0x0111, kSysCommand = 0x0112, kHScroll = 0x0114;
}  // namespace

Delivery route_message(WindowRole role, std::uint32_t message, bool from_pump) {
  if (from_pump) return Delivery::program;
  switch (role) {
    case WindowRole::rain:
      // The run loop ends a preview on a command it pumps, so a sent one is queued for it.
      return message == kCommand || message == kSysCommand ? Delivery::post : Delivery::system;
    case WindowRole::dialog:
      // The user's actions on controls reach the program queued, in the order they happened,
      // and its handlers run inside its own pump.
      return message == kCommand || message == kHScroll || message == kMove ? Delivery::post : Delivery::system;
  }
  return Delivery::system;
}

}  // namespace platform::win32
