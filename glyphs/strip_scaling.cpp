// Nearest-neighbour enlargement of the glyph strips: every colour stays exactly as prepared.
#include "glyphs/strip_scaling.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "run/run_state.h"
#include "settings/saver_settings.h"

// The glyph strips enlarged for scaled glyph cells.
int scaled_strip_factor = 1;
CDC scaled_strips[kStripCount];

namespace {

// The images belong to this module; the contexts only have them selected.
std::unique_ptr<CBitmap> scaled_images[kStripCount];

void enlarge(const fw::Surface& from, fw::Surface& to, int k) {
  const int w = from.width(), h = from.height();
  const std::size_t row_pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(k);
  std::vector<std::uint32_t> row(row_pixels);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* src = from.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    for (int x = 0; x < w; ++x) std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(x) * k, k, src[x]);
    for (int r = 0; r < k; ++r)
      std::memcpy(to.data() + (static_cast<std::size_t>(y) * k + r) * row_pixels, row.data(),
                  row_pixels * sizeof(std::uint32_t));
  }
  to.damage_all();
}

}  // namespace

void scale_strips(int k) {
  k = std::clamp(k, 1, static_cast<int>(lines_scale_max));
  if (k == 1) {
    release_scaled_strips();
    return;
  }
  for (int i = 0; i < kStripCount; ++i) {
    const fw::Surface* from = glyph_strips[i].surface();
    if (!from) {
      // Nothing prepared to enlarge: read the strips as they are.
      release_scaled_strips();
      return;
    }
    auto image = std::make_unique<CBitmap>();
    image->CreateCompatibleBitmap(window_dc, from->width() * k, from->height() * k);
    enlarge(*from, image->surface(), k);
    if (!scaled_strips[i].GetSafeHdc()) scaled_strips[i].CreateCompatibleDC(window_dc);
    scaled_strips[i].SelectObject(image.get());
    if (scaled_images[i]) scaled_images[i]->DeleteObject();
    scaled_images[i] = std::move(image);
  }
  scaled_strip_factor = k;
}

void release_scaled_strips() {
  scaled_strip_factor = 1;
  for (int i = 0; i < kStripCount; ++i) {
    scaled_strips[i].SelectObject(nullptr);
    scaled_images[i].reset();
  }
}
