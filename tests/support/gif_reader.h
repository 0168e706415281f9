// Reads an animated GIF through giflib and plays it as a viewer does (each image drawn
// over what is shown, its transparent pixels leaving the picture below), for checking
// animations in tests.
#pragma once

#include <gif_lib.h>

#include <string>
#include <vector>

#include "tests/support/png_reader.h"

struct Animation {
  std::vector<Picture> frames;  // what is shown after each image
  std::vector<int> delays;      // hundredths of a second
  bool loops = false;           // a Netscape block asks to repeat
  bool global_palette = false;
};

namespace gif_detail {

// A Netscape application block: the animation repeats.
inline bool asks_to_loop(const SavedImage& image) {
  for (int e = 0; e < image.ExtensionBlockCount; ++e) {
    const ExtensionBlock& b = image.ExtensionBlocks[e];
    if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
        std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0")
      return true;
  }
  return false;
}

// Draws an image over what is shown, leaving its transparent pixels; false for a pixel
// outside the palette.
inline bool draw(const SavedImage& image, const ColorMapObject& map, int transparent, Picture& shown) {
  const GifImageDesc& d = image.ImageDesc;
  for (int y = 0; y < d.Height; ++y)
    for (int x = 0; x < d.Width; ++x) {
      const int index = image.RasterBits[y * d.Width + x];
      if (index == transparent) continue;
      if (index >= map.ColorCount) return false;
      const GifColorType c = map.Colors[index];
      shown.pixels[static_cast<std::size_t>(d.Top + y) * static_cast<std::size_t>(shown.width) +
                   static_cast<std::size_t>(d.Left + x)] =
          (static_cast<std::uint32_t>(c.Red) << 16) | (static_cast<std::uint32_t>(c.Green) << 8) | c.Blue;
    }
  return true;
}

}  // namespace gif_detail

inline bool read_gif(const std::string& path, Animation& out, std::string& error) {
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (!gif) {
    error = GifErrorString(code);
    return false;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &code);
    return false;
  }
  out = Animation{};
  out.global_palette = gif->SColorMap != nullptr;
  Picture shown;
  shown.width = gif->SWidth;
  shown.height = gif->SHeight;
  shown.pixels.assign(static_cast<std::size_t>(shown.width) * static_cast<std::size_t>(shown.height), 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    if (gif_detail::asks_to_loop(image)) out.loops = true;
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifImageDesc& d = image.ImageDesc;
    if (!map || d.Left + d.Width > shown.width || d.Top + d.Height > shown.height || d.Interlace) {
      error = "image " + std::to_string(i) + " has no palette, lies outside the screen or is interlaced";
      DGifCloseFile(gif, &code);
      return false;
    }
    if (!gif_detail::draw(image, *map, control.TransparentColor, shown)) {
      error = "a pixel outside its palette";
      DGifCloseFile(gif, &code);
      return false;
    }
    out.frames.push_back(shown);
    out.delays.push_back(control.DelayTime);
    // Every frame this program writes is kept where it lies, the next drawn over it.
    if (control.DisposalMode != DISPOSE_DO_NOT && control.DisposalMode != DISPOSAL_UNSPECIFIED) {
      error = "image " + std::to_string(i) + " is disposed of";
      DGifCloseFile(gif, &code);
      return false;
    }
  }
  DGifCloseFile(gif, &code);
  return true;
}
