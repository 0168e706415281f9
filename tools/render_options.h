// The command line of veltrane-render.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct RenderOptions {
  std::string out = "rain.png";
  int width = 1920;
  int height = 1080;
  int frames = 700;
  std::optional<std::uint32_t> seed;            // none: the real tick count
  std::map<std::string, std::string> settings;  // value name (the table's spelling) -> text
  // An animated GIF in place of the PNG: the pictures after passes first, first + every, ...
  // up to frames, each shown for `every` hundredths of a second (a pass is 10 ms).
  std::string animate;
  int every = 2;
  std::optional<int> first;  // none: `every`
  bool help = false;
};

// Parses argv[1..]; on a bad option returns nothing and sets `error`.
std::optional<RenderOptions> parse_render_options(const std::vector<std::string>& args, std::string& error);

extern const char* const kRenderUsage;

}  // namespace tools
