// Animated GIF output through giflib.
#include "tools/gif_writer.h"

#include "tools/png_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {

namespace {

std::string gif_error(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "GIF error " + std::to_string(code);
}

int append(GifFileType* gif, const GifByteType* data, int length) {
  auto& bytes = *static_cast<std::vector<unsigned char>*>(gif->UserData);
  bytes.insert(bytes.end(), data, data + length);
  return length;
}

// A frame against what the animation shows before it; `whole` (the first frame) counts every
// pixel as changed.
struct FrameChange {
  const fw::Surface& surface;
  const std::vector<std::uint32_t>& shown;
  bool whole;
  bool at(int x, int y) const {
    return whole ||
           surface.pixel(x, y) != shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.width()) +
                                        static_cast<std::size_t>(x)];
  }
};

// The rectangle of what changed, inclusive; one pixel at the corner when nothing did.
struct Box {
  int left, top, right, bottom;
};
Box changed_box(const FrameChange& change) {
  const int width = change.surface.width(), height = change.surface.height();
  Box b{width, height, -1, -1};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (change.at(x, y))
        b = Box{std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
  if (b.right < 0) return Box{0, 0, 0, 0};
  return b;
}

// The colours of the box's pixels (of its changed ones only, when asked), ascending, each once.
std::vector<std::uint32_t> colours_in(const FrameChange& change, const Box& b, bool changed_only) {
  std::vector<std::uint32_t> colours;
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x)
      if (!changed_only || change.at(x, y)) colours.push_back(change.surface.pixel(x, y));
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  return colours;
}

}  // namespace

GifAnimation::~GifAnimation() {
  if (gif_) {
    int code = 0;
    EGifCloseFile(gif_, &code);
  }
}

bool GifAnimation::open(int width, int height, std::string& error) {
  int code = 0;
  gif_ = EGifOpen(&bytes_, append, &code);
  if (!gif_) {
    error = "cannot start the GIF: " + gif_error(code);
    return false;
  }
  width_ = width;
  height_ = height;
  EGifSetGifVersion(gif_, true);
  // No global palette: every frame carries its own exact one.
  if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) != GIF_OK) {
    error = "cannot write the GIF: " + gif_error(gif_->Error);
    return false;
  }
  // The Netscape application block: repeat for ever.
  static const std::uint8_t kLoop[3] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_OK || EGifPutExtensionBlock(gif_, 3, kLoop) != GIF_OK ||
      EGifPutExtensionTrailer(gif_) != GIF_OK) {
    error = "cannot write the GIF: " + gif_error(gif_->Error);
    return false;
  }
  shown_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  return true;
}

bool GifAnimation::add_frame(const fw::Surface& surface, int delay, std::string& error) {
  if (!gif_ || surface.width() != width_ || surface.height() != height_) {
    error = "a frame of another size than the animation";
    return false;
  }
  const auto at = [&](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  };
  // The rectangle of what changed; the first frame is stored whole. Nothing changed: one
  // transparent pixel.
  const FrameChange change{surface, shown_, first_};
  const Box box = changed_box(change);
  const int left = box.left, top = box.top, right = box.right, bottom = box.bottom;
  const int w = right - left + 1, h = bottom - top + 1;

  // The palette, in ascending colour order so that the same frames give the same file: the
  // changed pixels' colours and a transparent entry for the unchanged ones, or, when that is
  // one entry too many, every colour of the rectangle with no transparency.
  std::vector<std::uint32_t> colours = colours_in(change, box, true);
  bool transparent = !first_;
  if (transparent && colours.size() > 255) {
    colours = colours_in(change, box, false);
    transparent = false;
  }
  if (colours.size() > 256) {
    error = "the changed part of a frame has " + std::to_string(colours.size()) +
            " colours, more than the 256 of a GIF frame; PNG frames (--out) hold any";
    return false;
  }
  const int entries = static_cast<int>(colours.size()) + (transparent ? 1 : 0);
  const int bits = GifBitSize(std::max(entries, 2));
  std::vector<GifColorType> map(static_cast<std::size_t>(1) << bits, GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < colours.size(); ++i)
    map[i] = GifColorType{static_cast<GifByteType>(colours[i] >> 16), static_cast<GifByteType>(colours[i] >> 8),
                          static_cast<GifByteType>(colours[i])};
  const int clear = static_cast<int>(colours.size());
  ColorMapObject* palette = GifMakeMapObject(static_cast<int>(map.size()), map.data());
  if (!palette) {
    error = "out of memory";
    return false;
  }

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = transparent ? clear : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK &&
            EGifPutImageDesc(gif_, left, top, w, h, false, palette) == GIF_OK;
  GifFreeMapObject(palette);
  std::vector<GifPixelType> line(static_cast<std::size_t>(w));
  for (int y = top; ok && y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const std::uint32_t p = surface.pixel(x, y);
      const bool same = !first_ && p == shown_[at(x, y)];
      line[static_cast<std::size_t>(x - left)] = static_cast<GifPixelType>(
          transparent && same ? clear : std::lower_bound(colours.begin(), colours.end(), p) - colours.begin());
      shown_[at(x, y)] = p;
    }
    ok = EGifPutLine(gif_, line.data(), w) == GIF_OK;
  }
  if (!ok) {
    error = "cannot write the GIF: " + gif_error(gif_->Error);
    return false;
  }
  first_ = false;
  return true;
}

bool GifAnimation::finish(std::FILE* file, const std::string& path, std::string& error) {
  int code = 0;
  const bool ended = gif_ && EGifCloseFile(gif_, &code) == GIF_OK;
  gif_ = nullptr;
  bool ok = ended && replace_content(file, path) && std::fwrite(bytes_.data(), 1, bytes_.size(), file) == bytes_.size();
  ok = std::fclose(file) == 0 && ok;
  if (!ended) error = "cannot end the GIF: " + gif_error(code);
  else if (!ok) error = "cannot write " + path;
  return ok;
}

}  // namespace tools
