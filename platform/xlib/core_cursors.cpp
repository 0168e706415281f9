// The CreateGlyphCursor and CreateCursor requests, written as Xlib writes its own requests.
#include "platform/xlib/core_cursors.h"

#include <X11/Xlibint.h>

#include <cstddef>

namespace platform::xlib {

namespace {
template <typename Request>
Request* request(Display* dpy, CARD8 opcode, std::size_t size) {
  return static_cast<Request*>(_XGetRequest(dpy, opcode, size));
}
// A 1 x 1 bitmap of 0. (XCreatePixmap too tells libXcursor of every bitmap made.)
Pixmap cleared_bitmap(Display* dpy) {
  LockDisplay(dpy);
  auto* req = request<xCreatePixmapReq>(dpy, X_CreatePixmap, sz_xCreatePixmapReq);
  const Pixmap bitmap = XAllocID(dpy);
  req->depth = 1;
  req->pid = static_cast<CARD32>(bitmap);
  req->drawable = static_cast<CARD32>(DefaultRootWindow(dpy));
  req->width = req->height = 1;
  UnlockDisplay(dpy);
  SyncHandle();
  XGCValues values{};  // foreground 0
  GC gc = XCreateGC(dpy, bitmap, GCForeground, &values);
  XFillRectangle(dpy, bitmap, gc, 0, 0, 1, 1);
  XFreeGC(dpy, gc);
  return bitmap;
}
}  // namespace

unsigned long core_font_cursor(void* display, unsigned shape) {
  auto* dpy = static_cast<Display*>(display);  // the name Xlib's request macros use
  const Font font = XLoadFont(dpy, "cursor");
  LockDisplay(dpy);
  auto* req = request<xCreateGlyphCursorReq>(dpy, X_CreateGlyphCursor, sz_xCreateGlyphCursorReq);
  const Cursor cursor = XAllocID(dpy);
  req->cid = static_cast<CARD32>(cursor);
  req->source = req->mask = static_cast<CARD32>(font);
  req->sourceChar = static_cast<CARD16>(shape);
  req->maskChar = static_cast<CARD16>(shape + 1);  // each glyph's mask follows it in the font
  req->foreRed = req->foreGreen = req->foreBlue = 0;
  req->backRed = req->backGreen = req->backBlue = 0xFFFF;
  UnlockDisplay(dpy);
  SyncHandle();
  XUnloadFont(dpy, font);  // the cursor keeps what it needs
  return cursor;
}

unsigned long blank_cursor(void* display) {
  auto* dpy = static_cast<Display*>(display);  // the name Xlib's request macros use
  const Pixmap empty = cleared_bitmap(dpy);
  LockDisplay(dpy);
  auto* req = request<xCreateCursorReq>(dpy, X_CreateCursor, sz_xCreateCursorReq);
  const Cursor cursor = XAllocID(dpy);
  req->cid = static_cast<CARD32>(cursor);
  req->source = req->mask = static_cast<CARD32>(empty);
  req->foreRed = req->foreGreen = req->foreBlue = 0;
  req->backRed = req->backGreen = req->backBlue = 0;
  req->x = req->y = 0;
  UnlockDisplay(dpy);
  SyncHandle();
  XFreePixmap(dpy, empty);
  return cursor;
}

}  // namespace platform::xlib
