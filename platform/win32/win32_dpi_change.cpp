// A window of ours moved to a monitor of another DPI (the manifest makes the program aware of
// each monitor's DPI). The rain keeps its device pixels; the settings dialog is laid out again
// from its template in its font at the new DPI, as the dialog manager laid it out when it made
// it, so that nothing is clipped or blurred.
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/win32/dialog_scaling.h"
#include "platform/win32/native_handles.h"
#include "platform/win32/win32_backend.h"

namespace platform::win32 {
namespace {

constexpr int kNoId = 0xFFFF;  // a static text's id -1 as the window holds it

// The frame around a client area at a DPI; systems before Windows 10 have only the system DPI's.
RECT frame_for(HWND hwnd, int client_w, int client_h, UINT dpi) {
  RECT r{0, 0, client_w, client_h};
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_EXSTYLE));
  using ForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  const HMODULE user32 = GetModuleHandleA("user32.dll");
  auto for_dpi =
      user32 ? reinterpret_cast<ForDpi>(reinterpret_cast<void*>(GetProcAddress(user32, "AdjustWindowRectExForDpi")))
             : nullptr;
  if (!for_dpi || !for_dpi(&r, style, FALSE, ex_style, dpi)) AdjustWindowRectEx(&r, style, FALSE, ex_style);
  return r;
}

DialogUnits measure(HFONT font) {
  DialogUnits units;
  if (HDC dc = GetDC(nullptr)) {
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE letters{};
    TEXTMETRICA metrics{};
    if (GetTextExtentPoint32A(dc, kBaseUnitLetters, 52, &letters) && GetTextMetricsA(dc, &metrics))
      units = base_units(letters.cx, metrics.tmHeight);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  return units;
}

}  // namespace

bool Win32Backend::dpi_changed(Window& w, unsigned dpi, const RECT& suggested) {
  // The rain covers its monitors pixel for pixel whatever their DPI: nothing to change.
  if (w.role != WindowRole::dialog || !w.layout || dpi == 0) return true;
  const DialogTemplate& t = *w.layout;
  const HWND hwnd = native(w.id);

  LOGFONTA face{};
  face.lfHeight = font_height(t.font_points, static_cast<int>(dpi));
  face.lfWeight = FW_NORMAL;
  face.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(face.lfFaceName, t.font_face ? t.font_face : "MS Sans Serif", LF_FACESIZE - 1);
  const HFONT font = CreateFontIndirectA(&face);
  if (!font) return false;  // the system's own scaling, where it has one
  const DialogUnits units = measure(font);

  // Controls with an id are found by it; the static texts (all id -1) in their creation order,
  // which the program never changes among them.
  std::vector<HWND> unnamed;
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgCtrlID(c) == kNoId) unnamed.push_back(c);
  std::size_t next_unnamed = 0;
  for (const ControlTemplate& c : t.controls) {
    HWND control = nullptr;
    if (c.id == -1) control = next_unnamed < unnamed.size() ? unnamed[next_unnamed++] : nullptr;
    else control = GetDlgItem(hwnd, c.id);
    if (!control) continue;
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const PixelRect r = to_pixels(c.x, c.y, c.w, c.h, units);
    // The colour swatches keep the size the program gave them: the glyph in its pixel size.
    const UINT keep = c.kind == ControlKind::picture ? SWP_NOSIZE : 0u;
    SetWindowPos(control, nullptr, r.x, r.y, r.w, r.h, SWP_NOZORDER | SWP_NOACTIVATE | keep);
  }
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  const PixelRect client = to_pixels(0, 0, t.w, t.h, units);
  const RECT frame = frame_for(hwnd, client.w, client.h, dpi);
  SetWindowPos(hwnd, nullptr, suggested.left, suggested.top, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(hwnd, nullptr, TRUE);
  if (w.font) DeleteObject(reinterpret_cast<HFONT>(w.font));
  w.font = reinterpret_cast<std::uintptr_t>(font);
  return true;
}

void Win32Backend::release_font(Window& w) {
  if (w.font) DeleteObject(reinterpret_cast<HFONT>(w.font));
  w.font = 0;
}

}  // namespace platform::win32
