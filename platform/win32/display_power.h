// The display's power as Windows reports it to a window that registered for the console
// display state: WM_POWERBROADCAST with PBT_POWERSETTINGCHANGE, whose lParam points to the
// setting block (the setting's GUID, a 32-bit data length, then the data: a 32-bit state,
// 0 off, 1 on, 2 dimmed). Kept free of windows.h so the decoding is tested everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace platform::win32 {

inline constexpr std::uint32_t kPowerBroadcast = 0x0218;         // WM_POWERBROADCAST
inline constexpr std::uint32_t kPowerSettingChange = 0x8013;     // PBT_POWERSETTINGCHANGE
inline constexpr std::size_t kPowerSettingHeaderBytes = 16 + 4;  // the GUID and the data length

// The GUID_CONSOLE_DISPLAY_STATE setting's GUID in its memory layout.
std::span<const std::uint8_t, 16> console_display_state_guid();

// Whether the display is on (a dimmed one is still seen) after a WM_POWERBROADCAST with this
// wParam and this setting block; nullopt when the message is about anything else or is cut short.
std::optional<bool> display_on_after(std::uintptr_t wparam, std::span<const std::uint8_t> setting);

}  // namespace platform::win32
