// Native input as the Win32 messages the program expects: key codes to virtual keys,
// buttons to WM_xBUTTONDOWN/UP, positions and button state to lParam and wParam.
// Pure functions, so they can be checked without a display.
#pragma once

#include <cstdint>

#include "platform/backend.h"

namespace platform::qt {

// A Qt::Key value as a Win32 virtual-key code; 0xFF for a key with none.
int virtual_key(int qt_key);

// WM_KEYDOWN / WM_KEYUP, or WM_SYSKEYDOWN / WM_SYSKEYUP for a key pressed with Alt held,
// for Alt itself and for F10, as the system routes them.
std::uint32_t key_message(int vk, bool pressed, bool alt_held);

enum class Button { left, right, middle, other };

// The message of a button going down or up; 0 for a button Win32 has no message for.
std::uint32_t button_message(Button button, bool pressed);

struct PointerState {
  int x = 0, y = 0;  // client coordinates
  bool left = false, right = false, middle = false;
  bool shift = false, control = false;
};

// The MK_ flags of wParam and the packed 16-bit client coordinates of lParam.
std::uintptr_t pointer_wparam(const PointerState& state);
std::intptr_t pointer_lparam(const PointerState& state);

Message key_event(WindowId window, int qt_key, bool pressed, bool alt_held);
Message pointer_event(WindowId window, std::uint32_t message, const PointerState& state);
// A wheel turn; delta in eighths of a degree as Qt gives it (120 per notch, as on Win32).
Message wheel_event(WindowId window, int delta, const PointerState& state);

}  // namespace platform::qt
