// Message maps: a class's table of message / notification / control id / handler, searched
// in order by its WindowProc. The handler's kind decides how the message is cracked.
#pragma once

#include <span>
#include <variant>

#include "framework/controls.h"
#include "framework/win_types.h"

namespace fw {

inline constexpr int kAnyControl = -1;

template <class T>
struct MessageMapEntry {
  using Command = void (T::*)();                        // WM_COMMAND, WM_PAINT
  using Scroll = void (T::*)(UINT, UINT, CScrollBar*);  // WM_HSCROLL: code, thumb position, sender
  using Move = void (T::*)(int, int);                   // WM_MOVE: client position
  UINT message;
  UINT code;  // WM_COMMAND only: the notification
  int id;     // WM_COMMAND only: the sending control
  std::variant<Command, Scroll, Move> handler;
};

template <class T>
MessageMapEntry<T> on_command(UINT code, int id, void (T::*handler)()) {
  return {WM_COMMAND, code, id, handler};
}
template <class T>
MessageMapEntry<T> on_message(UINT message, void (T::*handler)()) {
  return {message, 0, kAnyControl, handler};
}
template <class T>
MessageMapEntry<T> on_hscroll(void (T::*handler)(UINT, UINT, CScrollBar*)) {
  return {WM_HSCROLL, 0, kAnyControl, handler};
}
template <class T>
MessageMapEntry<T> on_move(void (T::*handler)(int, int)) {
  return {WM_MOVE, 0, kAnyControl, handler};
}

// Runs the first entry that matches; false when none does.
template <class T>
bool dispatch_message_map(T& self, std::span<const MessageMapEntry<T>> map, UINT message, WPARAM wParam,
                          LPARAM lParam) {
  for (const MessageMapEntry<T>& e : map) {
    if (e.message != message) continue;
    if (message == WM_COMMAND &&
        (HIWORD(wParam) != e.code || (e.id != kAnyControl && LOWORD(wParam) != static_cast<WORD>(e.id))))
      continue;
    if (auto* command = std::get_if<typename MessageMapEntry<T>::Command>(&e.handler)) {
      (self.**command)();
    } else if (auto* scroll = std::get_if<typename MessageMapEntry<T>::Scroll>(&e.handler)) {
      (self.**scroll)(LOWORD(wParam), HIWORD(wParam), CScrollBar::FromHandle(static_cast<HWND>(lParam)));
    } else if (auto* move = std::get_if<typename MessageMapEntry<T>::Move>(&e.handler)) {
      const auto l = static_cast<std::uintptr_t>(lParam);
      (self.**move)(static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l)));
    }
    return true;
  }
  return false;
}

}  // namespace fw
