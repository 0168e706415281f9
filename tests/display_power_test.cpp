// The Windows display-state notification as the system lays it out in memory: the setting
// block built here by hand from the documented GUID text and the documented states.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/display_power.h"

namespace {

using platform::win32::display_on_after;

// Only this value makes display_on_after look at the block. The resume value below is paired with
// a complete "off" block, so the wparam alone must rule that case out.
constexpr std::uintptr_t kPbtPowerSettingChange = 0x8013;
constexpr std::uintptr_t kPbtApmResumeAutomatic = 0x0012;

// A GUID's memory layout from its registry text: Data1, Data2, Data3 little-endian, then
// the eight bytes of Data4 in the order written.
std::vector<std::uint8_t> guid_bytes(const std::string& text) {
  // Expects 32 hex digits once the dashes are gone; byte_at(i) reads digits 2i and 2i + 1, and
  // substr or stoul throws if the text is too short.
  std::string hex;
  for (char c : text)
    if (c != '-') hex += c;
  auto byte_at = [&](std::size_t i) {
    return static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  };
  // For 6FE69556-704A-47A0-8F24-... this gives 56 95 E6 6F, 4A 70, A0 47, then 8F 24 and the rest
  // unswapped.
  return {byte_at(3), byte_at(2), byte_at(1),  byte_at(0),  byte_at(5),  byte_at(4),  byte_at(7),  byte_at(6),
          byte_at(8), byte_at(9), byte_at(10), byte_at(11), byte_at(12), byte_at(13), byte_at(14), byte_at(15)};
}

void put_le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The stated length is independent of the data's real size, so a test can make the two disagree. A
// well-formed display state takes 16 + 4 + 4 = 24 bytes.
std::vector<std::uint8_t> setting_block(const std::string& guid, std::uint32_t length, std::vector<std::uint8_t> data) {
  std::vector<std::uint8_t> block = guid_bytes(guid);
  put_le32(block, length);
  block.insert(block.end(), data.begin(), data.end());
  return block;
}

std::vector<std::uint8_t> state(std::uint32_t v) {
  std::vector<std::uint8_t> d;
  put_le32(d, v);
  return d;
}

const std::string kConsoleDisplayState = "6FE69556-704A-47A0-8F24-C28D936FDA47";
const std::string kMonitorPowerOn = "02731015-4510-4526-99E6-E5A17EBD1AEA";  // another power setting

// nullopt means that the message says nothing about the display, which differs from false, "off".
// The rejected cases carry zeros where they have data, so a block accepted by mistake would come
// out as false and fail the comparison. "length too small" has all four data bytes but declares
// two; "no data" stops after the GUID, before the length field.
TEST(DisplayPower, TheConsoleDisplayStateTellsWhetherTheDisplayCanBeSeen) {
  struct Case {
    const char* what;
    std::uintptr_t wparam;
    std::vector<std::uint8_t> block;
    std::optional<bool> on;
  } cases[] = {
      {"off", kPbtPowerSettingChange, setting_block(kConsoleDisplayState, 4, state(0)), false},
      {"on", kPbtPowerSettingChange, setting_block(kConsoleDisplayState, 4, state(1)), true},
      {"dimmed is still seen", kPbtPowerSettingChange, setting_block(kConsoleDisplayState, 4, state(2)), true},
      {"another setting", kPbtPowerSettingChange, setting_block(kMonitorPowerOn, 4, state(0)), std::nullopt},
      {"another broadcast", kPbtApmResumeAutomatic, setting_block(kConsoleDisplayState, 4, state(0)), std::nullopt},
      {"data cut short", kPbtPowerSettingChange, setting_block(kConsoleDisplayState, 4, {0, 0}), std::nullopt},
      {"length too small", kPbtPowerSettingChange, setting_block(kConsoleDisplayState, 2, state(0)), std::nullopt},
      {"no data", kPbtPowerSettingChange, guid_bytes(kConsoleDisplayState), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(display_on_after(c.wparam, c.block), c.on);
  }
}

// Compares memory bytes, not text, so a GUID with its first three fields in the wrong byte order
// fails here.
TEST(DisplayPower, TheRegisteredGuidIsTheConsoleDisplayStates) {
  const std::vector<std::uint8_t> expected = guid_bytes(kConsoleDisplayState);
  const auto got = platform::win32::console_display_state_guid();
  EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), expected);
}

}  // namespace
