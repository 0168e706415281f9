// One "name:\tvalue" entry per line, as xrdb writes them; the last entry of a name wins.
#include "platform/x11/x_resources.h"

#include <cstdlib>
#include <string>

namespace platform::x11 {

namespace {
bool blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

// Reads line by line and keeps the last usable number, so a malformed later entry leaves an
// earlier good value standing.
std::optional<double> xft_dpi(std::string_view resources) {
  std::optional<double> found;
  while (!resources.empty()) {
    const std::size_t end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    // Cut off before the line is examined, so that every continue below still moves on.
    resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && blank(name.back())) name.remove_suffix(1);
    if (name != "Xft.dpi") continue;
    // Copied because strtod needs a terminated string, which a view into the text is not.
    const std::string value(line.substr(colon + 1));
    char* stop = nullptr;
    const double dpi = std::strtod(value.c_str(), &stop);
    while (stop && blank(*stop)) ++stop;
    // "\t96\r" passes, "96x" does not.
    if (stop == value.c_str() || (stop && *stop != '\0' && *stop != '\r')) continue;
    // A value of blanks alone arrives here as 0 and is dropped; NaN and infinity fail the
    // comparisons too.
    if (dpi > 0.0 && dpi < 1e6) found = dpi;
  }
  return found;
}

}  // namespace platform::x11
