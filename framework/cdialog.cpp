// Dialog behaviour shared by every dialog: initialisation data, ending, command routing,
// painting, and the keyboard navigation of IsDialogMessage.
#include <vector>

#include "framework/cwnd.h"
#include "framework/dialog_api.h"
#include "framework/resources.h"
#include "framework/window_map.h"
#include "platform/backend.h"

namespace {

// Gives dialogs their default behaviour: filling controls from the template's data, routing
// messages to handlers, and turning keys into focus moves and button clicks. Input enters through
// IsDialogMessage, where the backend's controls may decide a message first, handle_dialog_key then
// takes key presses, and the rest goes to WindowProc or to the control. Enter, Escape and the
// close box all become a WM_COMMAND sent through WindowProc, so a derived dialog meets them just
// as it meets a click.
platform::Backend& be() { return platform::backend(); }

bool is_push_button(const fw::ControlTemplate* c) {
  return c && (c->kind == fw::ControlKind::pushbutton || c->kind == fw::ControlKind::defpushbutton);
}

}  // namespace

BOOL CDialog::OnInitDialog() {
  if (!created_from_) return TRUE;
  for (const fw::DialogInitEntry& entry : created_from_->init_entries) {
    // The initialisation data keeps the older add-string code; the control takes today's.
    const UINT message = entry.message == fw::kInitAddString ? CB_ADDSTRING : entry.message;
    SendMessageA(::GetDlgItem(m_hWnd, entry.control_id), message, 0, reinterpret_cast<LPARAM>(entry.text));
  }
  return TRUE;
}

BOOL CDialog::UpdateData(BOOL save) {
  CDataExchange dx(this, save);
  DoDataExchange(&dx);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDOK) OnOK();
      else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDCANCEL) OnCancel();
      // Other commands end here without reaching CWnd, so a derived dialog has to handle its own
      // before passing a message on.
      return 0;
    case WM_CLOSE: {
      // The close box acts as the cancel button, unless that button is disabled.
      const HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
      // Only a button that exists and is disabled swallows the close; a dialog without a cancel
      // button still goes on to OnCancel.
      if (cancel && !::IsWindowEnabled(cancel)) return 0;
      return WindowProc(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(cancel));
    }
    case WM_PAINT: OnPaint(); return 0;
    case WM_MOVE: {
      const auto l = static_cast<std::uintptr_t>(lParam);
      // Each half is a signed 16-bit coordinate: a low word of 0xFFF6 is x = -10, not 65526, as
      // happens left of the primary screen.
      OnMove(static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l)));
      return 0;
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}

void CDialog::move_focus(bool backwards) {
  if (!created_from_) return;
  // The stops stand in template order, which is therefore the tab order. They are gathered anew at
  // each key because controls are enabled and disabled while the dialog is open.
  std::vector<HWND> stops;
  for (const fw::ControlTemplate& c : created_from_->controls) {
    if (!(c.style & WS_TABSTOP) || !(c.style & WS_VISIBLE) || c.id == -1) continue;
    const HWND h = ::GetDlgItem(m_hWnd, c.id);
    if (h && ::IsWindowEnabled(h)) stops.push_back(h);
  }
  if (stops.empty()) return;
  const HWND focus = ::GetFocus();
  // An index equal to the size means that the focus is on none of the stops.
  std::size_t at = stops.size();
  for (std::size_t i = 0; i < stops.size(); ++i)
    if (stops[i] == focus) at = i;
  std::size_t next;
  // With 3 stops, Tab from index 2 goes to (2 + 1) % 3 = 0, and backwards from 0 to (0 + 3 - 1) %
  // 3 = 2; adding the size before subtracting keeps the unsigned index from wrapping. Without a
  // focused stop, the walk starts at the first, or backwards at the last.
  if (at == stops.size()) next = backwards ? stops.size() - 1 : 0;
  else next = backwards ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
  ::SetFocus(stops[next]);
}

void CDialog::click_button(int id) {
  const HWND button = ::GetDlgItem(m_hWnd, id);
  if (button && !::IsWindowEnabled(button)) return;  // a disabled button does nothing
  WindowProc(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED), static_cast<LPARAM>(button));
}

bool CDialog::handle_dialog_key(const MSG& msg) {
  switch (static_cast<int>(msg.wParam)) {
    case VK_TAB: move_focus(be().shift_down()); return true;
    case VK_ESCAPE: {
      const HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
      WindowProc(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(cancel));
      return true;
    }
    case VK_RETURN: {
      // The focused push button, else the default one.
      const fw::ControlTemplate* focused = fw::control_template(::GetFocus());
      int id = IDOK;
      // The parent test keeps a button focused in another window from lending its id to this
      // dialog. IDOK remains when the template has no default button.
      if (is_push_button(focused) && ::GetParent(::GetFocus()) == m_hWnd) {
        id = focused->id;
      } else if (created_from_) {
        for (const fw::ControlTemplate& c : created_from_->controls)
          if (c.kind == fw::ControlKind::defpushbutton) id = c.id;
      }
      click_button(id);
      return true;
    }
    default: return false;
  }
}

BOOL CDialog::IsDialogMessage(MSG* msg) {
  if (!msg || !m_hWnd || !be().is_window(m_hWnd)) return FALSE;
  const platform::Message m{msg->hwnd, msg->message, msg->wParam, msg->lParam};
  platform::Controls* controls = be().controls();
  if (!controls) return FALSE;  // no dialog without them
  // An empty answer means undecided and falls through to the handling below; a yes or a no is
  // final.
  if (auto decided = controls->dialog_message(m_hWnd, m)) return *decided ? TRUE : FALSE;
  const bool to_dialog = msg->hwnd == m_hWnd;
  if (!to_dialog && (msg->hwnd == 0 || ::GetParent(msg->hwnd) != m_hWnd)) return FALSE;
  // A key handled here is not passed on, so the focused control does not see Tab, Enter or Escape.
  // Other keys continue below like any other message.
  if (msg->message == WM_KEYDOWN && handle_dialog_key(*msg)) return TRUE;
  if (to_dialog) WindowProc(msg->message, msg->wParam, msg->lParam);
  else controls->control_input(msg->hwnd, m);
  return TRUE;
}

void CWnd::OnMove(int /*x*/, int /*y*/) {}

// The context is made and dropped at once, so that begin_paint and end_paint still run for a
// window that draws nothing of its own.
void CWnd::OnPaint() { CPaintDC dc(this); }

CPaintDC::CPaintDC(CWnd* window) : hwnd_(window ? window->GetSafeHwnd() : 0) {
  if (!hwnd_) return;
  if (platform::Controls* controls = be().controls()) controls->begin_paint(hwnd_);
  fw::Surface* surface = be().window_surface(hwnd_);
  fw::note_drawn(hwnd_, surface);
  attach_window_surface(surface);
}

CPaintDC::~CPaintDC() {
  // The same handle test as in the constructor keeps each end_paint paired with a begin_paint.
  if (!hwnd_) return;
  if (platform::Controls* controls = be().controls()) controls->end_paint(hwnd_);
}
