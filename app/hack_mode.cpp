// The run of a hack: settings, the rain window inside the host's, the run loop and the end.
#include "app/hack_mode.h"

#include "app/saver_app.h"
#include "app/shell.h"
#include "rain/column_layout.h"
#include "settings/saver_settings.h"

namespace {
RECT host_size{};  // the host's client area at the last look

RECT measure_host() {
  RECT r{};
  if (CWnd* host = CWnd::FromHandle(hack_host)) host->GetClientRect(&r);
  return r;
}
}  // namespace

BOOL run_hack() {
  load_settings();
  open_preview_window(hack_host);
  if (!current_window || !IsWindow(current_window->GetSafeHwnd())) return FALSE;
  current_window->SetWindowText(window_title.c_str());
  host_size = measure_host();
  update_geometry();
  prepare_surface();
  run_loop();
  close_window();
  return FALSE;
}

void follow_host_size() {
  const RECT now = measure_host();
  if (now.right == host_size.right && now.bottom == host_size.bottom) return;
  // A host that has gone reads as empty: the run loop's window test ends the hack then.
  if (now.right <= 0 || now.bottom <= 0) return;
  host_size = now;
  rain_relayout();
}
