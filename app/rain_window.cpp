// Opening, placing, measuring and closing the window that shows the rain.
#include "app/shell.h"
#include "res/resource_ids.h"
#include "settings/saver_settings.h"

// Opens the saver or preview window, sizes and measures it, paints it black and takes it down. An
// open function comes first and sets current_window even when creation fails, so callers test the
// handle before going on. update_geometry must then run before prepare_surface, which fills the
// measured screen_width by screen_height.
void open_saver_window() {
  current_window = &saver_window;
  if (!saver_window.Create(res::kSaverWindow, nullptr)) return;
  saver_window.ShowWindow(SW_SHOWMAXIMIZED);
}

void open_preview_window(HWND host) {
  CWnd* parent = CWnd::FromHandle(host);
  current_window = &preview_window;
  if (!parent || !preview_window.Create(res::kPreviewWindow, parent)) return;
  preview_window.ShowWindow(SW_SHOWNORMAL);
}

void AppShell::update_geometry() {
  if (!current_window) return;
  // The preview (and a hack) fills its host's window, however many monitors there are.
  const bool fills_host = current_window == &preview_window;
  if (!fills_host && GetSystemMetrics(SM_CMONITORS) > 1 && saver_settings.lines_multimon != 0) {
    // Leaves the maximized state from opening, so the window can span all monitors. The virtual
    // screen's origin can be negative.
    current_window->ShowWindow(SW_SHOWNORMAL);
    current_window->SetWindowPos(nullptr, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                                 GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
                                 SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  } else {
    current_window->ShowWindow(SW_SHOWMAXIMIZED);
  }
  // Lets pending size changes take effect before measuring; a message may also destroy the window,
  // hence the test below.
  for (int i = 0; i < 1000; ++i) drain_messages();
  // A window that has gone keeps the last measured size.
  if (!IsWindow(current_window->GetSafeHwnd())) {
    if (screen_width < 10) screen_width = 10;
    if (screen_height < 10) screen_height = 10;
    return;
  }
  RECT r{};
  current_window->GetWindowRect(&r);
  screen_width = r.right - r.left;
  screen_height = r.bottom - r.top;
  // A host 4 pixels wide counts as 10.
  if (screen_width < 10) screen_width = 10;
  if (screen_height < 10) screen_height = 10;
}

void prepare_surface() {
  window_dc = current_window->GetDC();
  window_dc->FillSolidRect(0, 0, screen_width, screen_height, RGB(0, 0, 0));
}

void close_window() {
  if (!current_window) return;
  // Read while the window still exists.
  const HWND hwnd = current_window->GetSafeHwnd();
  current_window->ShowWindow(SW_HIDE);
  CloseWindow(hwnd);
  current_window->DestroyWindow();
  for (int i = 0; i < 1000; ++i) drain_messages();
}
