// Device contexts: drawing on a window's content or on a selected bitmap, converting
// COLORREF (0x00BBGGRR) to surface pixels (0x00RRGGBB) at this boundary.
#pragma once

#include "framework/surface.h"
#include "framework/win_types.h"
#include "platform/colorref.h"

class CBitmap;

class CDC {
 public:
  CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  virtual ~CDC() = default;

  // A memory context. Like a fresh Win32 memory DC it draws nowhere until a bitmap is selected.
  BOOL CreateCompatibleDC(CDC* reference);
  BOOL DeleteDC();
  // Selects an image; returns the one selected before (nullptr if none).
  CBitmap* SelectObject(CBitmap* bitmap);

  // Non-zero while the context exists.
  std::uintptr_t GetSafeHdc() const { return exists_ ? reinterpret_cast<std::uintptr_t>(this) : 0; }

  BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  COLORREF GetPixel(int x, int y) const;
  COLORREF SetPixel(int x, int y, COLORREF color);
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const { return bk_color_; }

  // The surface drawn on: the selected bitmap's, or the window's for a window context.
  fw::Surface* surface() const;

  // Framework use: a context that draws on a window's content.
  void attach_window_surface(fw::Surface* surface);

 private:
  bool exists_ = false;
  fw::Surface* window_surface_ = nullptr;
  CBitmap* selected_ = nullptr;
  COLORREF bk_color_ = RGB(255, 255, 255);
};

namespace fw {
constexpr std::uint32_t to_pixel(COLORREF c) { return platform::colorref_to_pixel(c); }
constexpr COLORREF to_colorref(std::uint32_t p) { return platform::pixel_to_colorref(p); }
}  // namespace fw
