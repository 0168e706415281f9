// Mapping of native input onto Win32 messages and codes.
#include "platform/qt/input_translation.h"

#include <QtCore/qnamespace.h>

#include <array>
#include <utility>

#include "platform/win32_codes.h"

namespace platform::qt {

namespace {
constexpr int kNoKey = 0xFF;  // no virtual key

// Searched from the front by virtual_key. Several Qt keys may share one code: Backtab, which Qt
// reports for Shift+Tab, is the Tab key again, and Enter on the keypad is Return.
constexpr std::array<std::pair<int, int>, 33> kNamedKeys{{
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},     {Qt::Key_Backtab, 0x09},  {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},     {Qt::Key_Shift, 0x10},   {Qt::Key_Control, 0x11},  {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU},  {Qt::Key_Pause, 0x13},   {Qt::Key_CapsLock, 0x14}, {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},     {Qt::Key_PageUp, 0x21},  {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},    {Qt::Key_Up, 0x26},       {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},      {Qt::Key_Print, 0x2C},   {Qt::Key_Insert, 0x2D},   {Qt::Key_Delete, 0x2E},
    {Qt::Key_Meta, 0x5B},      {Qt::Key_Menu, 0x5D},    {Qt::Key_NumLock, 0x90},  {Qt::Key_ScrollLock, 0x91},
    {Qt::Key_Super_L, 0x5B},   {Qt::Key_Super_R, 0x5C}, {Qt::Key_Plus, 0xBB},     {Qt::Key_Minus, 0xBD},
    {Qt::Key_Comma, 0xBC},
}};
}  // namespace

int virtual_key(int qt_key) {
  // Qt numbers letters and digits by their ASCII codes, upper case for letters, and Win32 uses the
  // same values, so Key_A (0x41) passes through unchanged.
  if ((qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) || (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)) return qt_key;
  // Both ranges are consecutive, so the offset carries over: Key_F5 is 4 past Key_F1 and gives
  // VK_F1 + 4.
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return VK_F1 + (qt_key - Qt::Key_F1);
  for (const auto& [key, vk] : kNamedKeys)
    if (key == qt_key) return vk;
  return kNoKey;
}

std::uint32_t key_message(int vk, bool pressed, bool alt_held) {
  // Alt and F10 are tested by their own codes, so they give system messages even when alt_held is
  // false.
  const bool system = alt_held || vk == VK_MENU || vk == VK_F10;
  if (system) return pressed ? WM_SYSKEYDOWN : WM_SYSKEYUP;
  return pressed ? WM_KEYDOWN : WM_KEYUP;
}

std::uint32_t button_message(Button button, bool pressed) {
  switch (button) {
    case Button::left: return pressed ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case Button::right: return pressed ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case Button::middle: return pressed ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case Button::other: return 0;
  }
  return 0;
}

std::uintptr_t pointer_wparam(const PointerState& s) {
  std::uintptr_t flags = 0;
  if (s.left) flags |= MK_LBUTTON;
  if (s.right) flags |= MK_RBUTTON;
  if (s.middle) flags |= MK_MBUTTON;
  if (s.shift) flags |= MK_SHIFT;
  if (s.control) flags |= MK_CONTROL;
  return flags;
}

// For example, x = -5 and y = 10 pack to 0x000AFFFB: x in the low word, y in the high one.
std::intptr_t pointer_lparam(const PointerState& s) {
  // Each coordinate keeps its low 16 bits, so a position left of or above the window
  // reads back negative through a signed 16-bit cast, as on Win32.
  return MAKELPARAM(static_cast<unsigned>(s.x), static_cast<unsigned>(s.y));
}

// A key without a virtual key still yields a message, with 0xFF in wParam. lParam is left 0, so it
// carries no repeat count or scan code.
Message key_event(WindowId window, int qt_key, bool pressed, bool alt_held) {
  const int vk = virtual_key(qt_key);
  return Message{window, key_message(vk, pressed, alt_held), static_cast<std::uintptr_t>(vk), 0};
}

Message pointer_event(WindowId window, std::uint32_t message, const PointerState& state) {
  return Message{window, message, pointer_wparam(state), pointer_lparam(state)};
}

Message wheel_event(WindowId window, int delta, const PointerState& state) {
  // The signed 16-bit cast keeps the direction of the turn, and the unsigned one stops the sign
  // from spreading above the high word. A delta of -120 becomes 0xFF88, so with no button or
  // modifier down wParam is 0xFF880000.
  const auto high = static_cast<std::uintptr_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(delta)));
  return Message{window, WM_MOUSEWHEEL, (high << 16) | pointer_wparam(state), pointer_lparam(state)};
}

}  // namespace platform::qt
