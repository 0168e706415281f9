// Conversions between the backend interface's neutral ids and messages and the native ones.
#pragma once

#include <windows.h>

#include "platform/backend.h"

namespace platform::win32 {

inline HWND native(WindowId w) { return reinterpret_cast<HWND>(w); }
inline WindowId id_of(HWND h) { return reinterpret_cast<WindowId>(h); }

inline Message from_native(const MSG& m) {
  return Message{id_of(m.hwnd), m.message, static_cast<std::uintptr_t>(m.wParam), static_cast<std::intptr_t>(m.lParam)};
}

// A native message as the queue would hold it, stamped with the current message's time and position.
inline MSG to_native(const Message& m) {
  MSG msg{};
  msg.hwnd = native(m.window);
  msg.message = m.message;
  msg.wParam = static_cast<WPARAM>(m.wparam);
  msg.lParam = static_cast<LPARAM>(m.lparam);
  msg.time = GetMessageTime();
  const DWORD pos = GetMessagePos();
  msg.pt.x = static_cast<short>(LOWORD(pos));
  msg.pt.y = static_cast<short>(HIWORD(pos));
  return msg;
}

}  // namespace platform::win32
