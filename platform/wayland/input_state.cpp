/*
 * Turns evdev buttons and keys, and pointer points in the frame, into Win32 messages that the
 * caller posts. Each event updates the stored state before its message is built, so a mouse
 * message carries the buttons, Shift and position as they stand after the event.
 */
#include "platform/wayland/input_state.h"

#include "platform/win32_codes.h"

namespace platform::wayland {

namespace {
// evdev codes (linux/input-event-codes.h), named here so no kernel header is needed.
constexpr std::uint32_t kKeyLeftShift = 42, kKeyRightShift = 54;
constexpr std::uint32_t kBtnLeft = 0x110, kBtnRight = 0x111, kBtnMiddle = 0x112;
}  // namespace

Message InputState::pointer_at(WindowId window, Point frame_point) {
  // Set once and not reset, so moving on to another output's surface keeps the same origin and the
  // reported position doesn't jump back to the start.
  if (!first_seen_) first_seen_ = frame_point;
  last_ = frame_point;
  return Message{window, WM_MOUSEMOVE, button_state(), packed_position()};
}

Point InputState::position() const {
  if (!first_seen_) return start_;
  // With a start of (0, 0), first seen at (500, 300) and now at (510, 295), this gives (10, -5):
  // coordinates can be negative.
  return Point{start_.x + (last_.x - first_seen_->x), start_.y + (last_.y - first_seen_->y)};
}

std::optional<Message> InputState::button(WindowId window, std::uint32_t evdev_button, bool pressed) {
  std::uint32_t message = 0;
  switch (evdev_button) {
    case kBtnLeft:
      left_ = pressed;
      message = pressed ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      break;
    case kBtnRight:
      right_ = pressed;
      message = pressed ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      break;
    case kBtnMiddle:
      middle_ = pressed;
      message = pressed ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      break;
    // Leaves before any flag changes, so an unmapped button never shows up in later messages.
    default: return std::nullopt;
  }
  return Message{window, message, button_state(), packed_position()};
}

std::vector<Message> InputState::key(WindowId window, std::uint32_t evdev_key, bool pressed) {
  if (pressed) {
    // A set, so a repeated press adds nothing and one release clears the key; the repeat still
    // yields its own WM_KEYDOWN.
    keys_held_.insert(evdev_key);
    return {key_message(window, evdev_key, true)};
  }
  const bool press_seen = keys_held_.erase(evdev_key) > 0;
  if (press_seen) return {key_message(window, evdev_key, false)};
  return {key_message(window, evdev_key, true), key_message(window, evdev_key, false)};
}

// The two Shift keys are tracked by their own codes, so releasing one while the other is held
// keeps Shift down.
bool InputState::shift_down() const { return keys_held_.count(kKeyLeftShift) || keys_held_.count(kKeyRightShift); }

Message InputState::key_message(WindowId window, std::uint32_t evdev_key, bool pressed) {
  const int vk = virtual_key_of_evdev(evdev_key);
  // lParam: a repeat count of 1, the scan code in bits 16..23, and for a release the
  // previous-state and transition bits, as the system sets them.
  std::uint32_t lparam = 1u | ((evdev_key & 0xFFu) << 16);
  if (!pressed) lparam |= 0xC0000000u;
  // The cast through a signed 32-bit value sign-extends lParam on 64-bit builds. For code 1 the
  // low 32 bits are 0x00010001 on a press and 0xC0010001 on a release.
  return Message{window, pressed ? WM_KEYDOWN : WM_KEYUP, static_cast<std::uintptr_t>(vk),
                 static_cast<std::intptr_t>(static_cast<std::int32_t>(lparam))};
}

std::uintptr_t InputState::button_state() const {
  std::uintptr_t w = 0;
  if (left_) w |= MK_LBUTTON;
  if (right_) w |= MK_RBUTTON;
  if (middle_) w |= MK_MBUTTON;
  if (shift_down()) w |= MK_SHIFT;
  return w;
}

std::intptr_t InputState::packed_position() const {
  const Point p = position();
  // Only the low 16 bits of each coordinate survive: -5 is packed as 0xFFFB, so a reader must take
  // each half as signed.
  return MAKELPARAM(static_cast<unsigned>(p.x), static_cast<unsigned>(p.y));
}

int virtual_key_of_evdev(std::uint32_t key) {
  // The rows of a US keyboard, as the kernel numbers them.
  static constexpr char kRow1[] = "QWERTYUIOP";  // 16..25
  static constexpr char kRow2[] = "ASDFGHJKL";   // 30..38
  static constexpr char kRow3[] = "ZXCVBNM";     // 44..50
  if (key >= 2 && key <= 10) return '1' + static_cast<int>(key - 2);
  // Zero follows 9 on the keyboard but precedes 1 in ASCII, so the range above can't cover it.
  if (key == 11) return '0';
  // Letter virtual keys equal their uppercase ASCII codes: key 18 gives kRow1[2], 'E'. The range
  // check keeps the index inside the row.
  if (key >= 16 && key <= 25) return kRow1[key - 16];
  if (key >= 30 && key <= 38) return kRow2[key - 30];
  if (key >= 44 && key <= 50) return kRow3[key - 44];
  if (key >= 59 && key <= 68) return VK_F1 + static_cast<int>(key - 59);
  switch (key) {
    case 1: return VK_ESCAPE;
    case 14: return VK_BACK;
    case 15: return VK_TAB;
    case 28: return VK_RETURN;
    case 57: return VK_SPACE;
    case 42:
    case 54: return VK_SHIFT;
    case 56:
    case 100: return VK_MENU;
    case 102: return VK_HOME;
    case 103: return VK_UP;
    case 104: return VK_PRIOR;
    case 105: return VK_LEFT;
    case 106: return VK_RIGHT;
    case 107: return VK_END;
    case 108: return VK_DOWN;
    case 109: return VK_NEXT;
    default: return 0xFF;
  }
}

}  // namespace platform::wayland
