// Decoding of the console display state notification.
#include "platform/win32/display_power.h"

#include <algorithm>
#include <array>

namespace platform::win32 {

namespace {
// {6FE69556-704A-47A0-8F24-C28D936FDA47}: Data1..Data3 little-endian, then Data4's bytes.
constexpr std::array<std::uint8_t, 16> kConsoleDisplayState = {0x56, 0x95, 0xE6, 0x6F, 0x4A, 0x70, 0xA0, 0x47,
                                                               0x8F, 0x24, 0xC2, 0x8D, 0x93, 0x6F, 0xDA, 0x47};

// Building the value by shifts gives the same result whatever the host's byte order or the block's
// alignment: 02 00 00 00 reads as 2. The span must hold at least four bytes, since indexing does
// not check.
std::uint32_t little_endian(std::span<const std::uint8_t> b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}
}  // namespace

std::span<const std::uint8_t, 16> console_display_state_guid() { return kConsoleDisplayState; }

std::optional<bool> display_on_after(std::uintptr_t wparam, std::span<const std::uint8_t> setting) {
  // Twenty bytes are assured from here on, so the GUID comparison and the read of the length at
  // offset 16 stay inside the block.
  if (wparam != kPowerSettingChange || setting.size() < kPowerSettingHeaderBytes) return std::nullopt;
  if (!std::equal(kConsoleDisplayState.begin(), kConsoleDisplayState.end(), setting.begin())) return std::nullopt;
  const std::uint32_t length = little_endian(setting.subspan(16, 4));
  // The declared length and the bytes really present must both cover the state, so a block under
  // 24 bytes is refused whatever length it claims.
  if (length < 4 || setting.size() < kPowerSettingHeaderBytes + 4) return std::nullopt;
  const std::uint32_t state = little_endian(setting.subspan(kPowerSettingHeaderBytes, 4));
  return state != 0;
}

}  // namespace platform::win32
