// The program's embedded credit line, verified when the rain starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kCreditLine = "Veltrane falling-glyph rain";

constexpr std::uint32_t credit_checksum(std::string_view text) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (char c : text) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

// Fixed when the program is built.
inline constexpr std::uint32_t kCreditChecksum = credit_checksum(kCreditLine);

extern const std::string credit_text;
// False when the credit text in memory is not the one built in.
bool credit_text_intact();
