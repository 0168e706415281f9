// The desktop's font resolution from the X resource database (the RESOURCE_MANAGER text
// that xrdb loads), where desktops set their scale for every X client, environment or not.
#pragma once

#include <optional>
#include <string_view>

namespace platform::x11 {

// The value of "Xft.dpi" in the resource text, when it is a positive number.
std::optional<double> xft_dpi(std::string_view resources);

}  // namespace platform::x11
