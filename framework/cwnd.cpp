// Window objects over backend windows, and the handle-to-object map used for dispatch.
#include "framework/cwnd.h"

#include <map>

#include "framework/dialog_api.h"
#include "framework/resources.h"
#include "framework/window_map.h"
#include "platform/backend.h"

namespace fw {

std::map<HWND, CWnd*>& window_map() {
  // Never destroyed: global window objects (the settings dialog among them) look here from
  // their destructors, after a function-local static made later would already be gone.
  static auto* map = new std::map<HWND, CWnd*>();
  return *map;
}

CWnd* window_from_handle(HWND hwnd) {
  auto it = window_map().find(hwnd);
  return it == window_map().end() ? nullptr : it->second;
}

}  // namespace fw

namespace {
// Wrappers made by FromHandle for windows that no object of ours owns (a host's window).
std::map<HWND, std::unique_ptr<CWnd>>& foreign_wrappers() {
  static auto* map = new std::map<HWND, std::unique_ptr<CWnd>>();
  return *map;
}

class ForeignWnd : public CWnd {
 public:
  explicit ForeignWnd(HWND hwnd) { m_hWnd = hwnd; }
  ~ForeignWnd() override { m_hWnd = 0; }  // never destroy a window we do not own
};
}  // namespace

CWnd::~CWnd() {
  if (m_hWnd && fw::window_from_handle(m_hWnd) == this) DestroyWindow();
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (hwnd == 0) return nullptr;
  if (CWnd* own = fw::window_from_handle(hwnd)) return own;
  auto& wrappers = foreign_wrappers();
  auto it = wrappers.find(hwnd);
  if (it == wrappers.end()) it = wrappers.emplace(hwnd, std::make_unique<ForeignWnd>(hwnd)).first;
  return it->second.get();
}

void CWnd::attach(HWND hwnd) {
  m_hWnd = hwnd;
  fw::window_map()[hwnd] = this;
}

void CWnd::detach() {
  if (m_hWnd) {
    auto it = fw::window_map().find(m_hWnd);
    if (it != fw::window_map().end() && it->second == this) fw::window_map().erase(it);
  }
  m_hWnd = 0;
  if (dc_) dc_->attach_window_surface(nullptr);
}

BOOL CWnd::ShowWindow(int show_command) {
  if (!m_hWnd) return FALSE;
  const bool was_visible = platform::backend().is_visible(m_hWnd);
  platform::backend().show_window(m_hWnd, show_command);
  return was_visible ? TRUE : FALSE;
}

BOOL CWnd::SetWindowPos(const CWnd* /*insert_after*/, int x, int y, int cx, int cy, UINT flags) {
  if (!m_hWnd || !platform::backend().is_window(m_hWnd)) return FALSE;
  platform::backend().set_window_pos(m_hWnd, x, y, cx, cy, flags);
  return TRUE;
}

void CWnd::GetWindowRect(RECT* rect) const {
  auto r = m_hWnd ? platform::backend().window_rect(m_hWnd) : std::nullopt;
  if (!r) {
    *rect = RECT{};
    return;
  }
  *rect = RECT{r->left, r->top, r->right, r->bottom};
}

void CWnd::GetClientRect(RECT* rect) const {
  RECT w{};
  GetWindowRect(&w);
  *rect = RECT{0, 0, w.right - w.left, w.bottom - w.top};
}

void CWnd::SetWindowText(const char* text) {
  if (m_hWnd) SetWindowTextA(m_hWnd, text);
}

BOOL CWnd::IsWindowVisible() const { return m_hWnd && platform::backend().is_visible(m_hWnd) ? TRUE : FALSE; }

void CWnd::Invalidate(BOOL /*erase*/) {
  fw::Surface* surface = m_hWnd ? platform::backend().window_surface(m_hWnd) : nullptr;
  if (!surface) return;
  surface->damage_all();
  fw::note_drawn(m_hWnd, surface);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  const HWND hwnd = m_hWnd;
  detach();
  if (!platform::backend().is_window(hwnd)) return FALSE;
  platform::backend().destroy_window(hwnd);
  fw::forget_gone_windows();
  return TRUE;
}

CDC* CWnd::GetDC() {
  if (!dc_) dc_ = std::make_unique<CDC>();
  fw::Surface* surface = m_hWnd ? platform::backend().window_surface(m_hWnd) : nullptr;
  fw::note_drawn(m_hWnd, surface);
  dc_->attach_window_surface(surface);
  return dc_.get();
}

int CWnd::ReleaseDC(CDC* /*dc*/) { return 1; }

LRESULT CWnd::WindowProc(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return 0; }

BOOL CDialog::Create(UINT template_id, CWnd* parent) {
  const fw::DialogTemplate* dialog = fw::find_dialog(static_cast<int>(template_id));
  if (!dialog) return FALSE;
  if (m_hWnd) DestroyWindow();
  // A dialog needs the backend's optional part; without it only the rain's windows are made.
  if (platform::is_dialog(*dialog) && !platform::backend().controls()) return FALSE;
  fw::forget_gone_windows();
  platform::WindowRequest request;
  request.dialog = dialog;
  request.parent = parent ? parent->GetSafeHwnd() : 0;
  const HWND hwnd = platform::backend().create_window(request);
  if (!hwnd) return FALSE;
  created_from_ = dialog;
  attach(hwnd);
  if (OnInitDialog()) move_focus(false);
  return TRUE;
}
