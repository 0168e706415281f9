// The program's embedded credit line.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kCreditLine = "Veltrane falling-glyph rain";

extern const std::string credit_text;
