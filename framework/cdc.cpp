// Device-context operations on surfaces.
#include "framework/cdc.h"

#include "framework/cbitmap.h"

// Draws on whichever surface a context stands for, turning COLORREF values into surface pixels and
// back on the way. surface() makes that choice anew at each call, and without a surface the
// drawing methods change no pixels. Creating, deleting or attaching a context drops the earlier
// selection, so a bitmap has to be selected after those steps.
BOOL CDC::CreateCompatibleDC(CDC* /*reference*/) {
  exists_ = true;
  window_surface_ = nullptr;
  selected_ = nullptr;
  return TRUE;
}

BOOL CDC::DeleteDC() {
  if (!exists_) return FALSE;
  exists_ = false;
  window_surface_ = nullptr;
  selected_ = nullptr;
  return TRUE;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  CBitmap* previous = selected_;
  if (exists_) selected_ = bitmap;
  return previous;
}

void CDC::attach_window_surface(fw::Surface* surface) {
  exists_ = surface != nullptr;
  window_surface_ = surface;
  selected_ = nullptr;
}

// A window's surface wins over a selected bitmap. A bitmap deleted while still selected has handle
// 0 and so gives nullptr.
fw::Surface* CDC::surface() const {
  if (!exists_) return nullptr;
  if (window_surface_) return window_surface_;
  if (selected_ && selected_->GetSafeHandle()) return &selected_->surface();
  return nullptr;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop) {
  fw::Surface* dst = surface();
  fw::Surface* src = source ? source->surface() : nullptr;
  if (!dst || !src || rop != SRCCOPY) return FALSE;
  dst->copy_from(x, y, width, height, *src, sx, sy);
  return TRUE;
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  // The fill colour stays behind as the background colour, even when there is no surface to fill.
  SetBkColor(color);
  if (fw::Surface* dst = surface()) dst->fill_rect(x, y, cx, cy, fw::to_pixel(color));
}

COLORREF CDC::GetPixel(int x, int y) const {
  fw::Surface* s = surface();
  if (!s || !s->contains(x, y)) return CLR_INVALID;
  return fw::to_colorref(s->pixel(x, y));
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
  fw::Surface* s = surface();
  if (!s || !s->contains(x, y)) return CLR_INVALID;
  s->set_pixel(x, y, fw::to_pixel(color));
  return color & 0x00FFFFFFu;
}

COLORREF CDC::SetBkColor(COLORREF color) {
  COLORREF previous = bk_color_;
  bk_color_ = color;
  return previous;
}
