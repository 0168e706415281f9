// The seat's input as the program sees it on the other platforms: the pointer's position in
// the frame's pixels and the Win32 messages of keys and buttons. A Wayland client learns
// where the pointer is only once it enters one of its surfaces, so the position reads as
// standing still at the start until then, and from then on moves by what the pointer moved:
// the exit rule's distance counts from where the pointer was first seen.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "platform/backend.h"
#include "platform/wayland/output_layout.h"

namespace platform::wayland {

class InputState {
 public:
  // The position reported before the pointer is first seen (the frame's top-left corner).
  explicit InputState(Point start = {}) : start_(start) {}

  // The pointer at a point of the frame (an enter or a motion on one of the surfaces).
  // Returns the WM_MOUSEMOVE to post for `window`.
  Message pointer_at(WindowId window, Point frame_point);
  // The position the program reads (GetCursorPos).
  Point position() const;

  // A button of evdev code `button` (BTN_LEFT 0x110 ...) went down or up; nullopt for one
  // Win32 has no message for.
  std::optional<Message> button(WindowId window, std::uint32_t evdev_button, bool pressed);
  // A key of evdev code `key` went down or up: its WM_KEYDOWN or WM_KEYUP. A release of a key
  // whose press was not seen (it went down before the seat's keyboard reached us, as when a
  // keyboard appears) is a press and a release: both messages, in that order.
  std::vector<Message> key(WindowId window, std::uint32_t evdev_key, bool pressed);
  bool shift_down() const;

 private:
  std::uintptr_t button_state() const;
  std::intptr_t packed_position() const;
  static Message key_message(WindowId window, std::uint32_t evdev_key, bool pressed);

  Point start_;
  std::optional<Point> first_seen_;
  Point last_{};
  std::set<std::uint32_t> keys_held_;
  bool left_ = false, right_ = false, middle_ = false;
};

// The Win32 virtual key of an evdev key code (letters, digits, the keys the dialog and the
// program name); 0xFF for a key with none.
int virtual_key_of_evdev(std::uint32_t key);

}  // namespace platform::wayland
