// Dialog and control calls, each a thin call into the backend's control records, and the
// CWnd members that wrap them.
#include "framework/dialog_api.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>

#include "framework/cwnd.h"
#include "framework/resources.h"
#include "framework/window_map.h"
#include "platform/backend.h"

namespace {

// Turns Win32-shaped calls into calls on the backend and its optional controls part. SendMessageA
// is the centre: it answers the text messages itself, tries the control messages next, and hands
// what is left to the window object's WindowProc. The scroll bar and check box functions are built
// on it, and the CWnd members at the end forward to the free functions with their own handle. A
// zero or gone window gives 0, FALSE or an empty text.
platform::Backend& be() { return platform::backend(); }
// The backend's controls part; nullptr when it has none, and no window then has controls.
platform::Controls* ctl() { return platform::backend().controls(); }

bool alive(HWND hwnd) { return hwnd != 0 && be().is_window(hwnd); }

// Copies text into a caller's buffer of max_count bytes, always terminated; returns the length copied.
int copy_text(const std::string& text, char* buffer, int max_count) {
  // With no buffer or a count below 1 there is no room even for the terminator. Otherwise one byte
  // is held back for it: a count of 4 turns "hello" into "hel" and returns 3.
  if (!buffer || max_count <= 0) return 0;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(max_count - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// Goes through the signed type of pointer width, so a negative number packed into a WPARAM comes
// back as it was, such as the -1 that CB_SETCURSEL gets for no selection.
int as_int(WPARAM w) { return static_cast<int>(static_cast<std::intptr_t>(w)); }

}  // namespace

namespace fw {

// Reaches the template entry by way of the parent: the parent's window object names its dialog
// template, and the control's id picks the entry in it. The result is null when the parent has no
// object or its object has no template.
const fw::ControlTemplate* control_template(HWND control) {
  platform::Controls* c = ctl();
  if (!c || !alive(control)) return nullptr;
  const CWnd* owner = window_from_handle(c->parent_window(control));
  const fw::DialogTemplate* dialog = owner ? owner->dialog_template() : nullptr;
  return dialog ? fw::find_control(*dialog, c->control_id(control)) : nullptr;
}

}  // namespace fw

namespace {
std::optional<LRESULT> control_message(platform::Controls& b, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
}  // namespace

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!alive(hwnd)) return 0;
  switch (message) {
    case WM_SETTEXT: return SetWindowTextA(hwnd, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT: return GetWindowTextA(hwnd, reinterpret_cast<char*>(lParam), as_int(wParam));
    case WM_GETTEXTLENGTH: return GetWindowTextLengthA(hwnd);
    default: break;
  }
  // The controls' own messages; without the controls part there is no control to take them.
  if (platform::Controls* controls = ctl()) {
    // The optional keeps an answer of 0 apart from "not a control message"; only the second goes
    // on to WindowProc.
    if (const auto answer = control_message(*controls, hwnd, message, wParam, lParam)) return *answer;
  }
  // Only attached objects are in this map. Wrappers made by CWnd::FromHandle are kept elsewhere,
  // so a message for such a window ends here with 0.
  CWnd* target = fw::window_from_handle(hwnd);
  return target ? target->WindowProc(message, wParam, lParam) : 0;
}

namespace {

std::optional<LRESULT> control_message(platform::Controls& b, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case BM_SETCHECK: b.set_check(hwnd, wParam == 0 ? 0 : 1); return 0;  // a two-state box knows only these
    case BM_GETCHECK: return b.check_state(hwnd);
    case CB_ADDSTRING: {
      const char* text = reinterpret_cast<const char*>(lParam);
      return b.add_list_item(hwnd, text ? text : "");
    }
    case CB_GETCOUNT: return b.list_count(hwnd);
    case CB_SETCURSEL: return b.set_list_selection(hwnd, as_int(wParam));
    case CB_GETCURSEL: return b.list_selection(hwnd);
    case CB_GETLBTEXTLEN: {
      const int i = as_int(wParam);
      // The index is tested before the item is fetched, so -1 or an index equal to the count gives
      // CB_ERR. The length leaves out the terminator, for which the caller must add one byte.
      return i < 0 || i >= b.list_count(hwnd) ? CB_ERR : static_cast<LRESULT>(b.list_item(hwnd, i).size());
    }
    case CB_GETLBTEXT: {
      const int i = as_int(wParam);
      if (i < 0 || i >= b.list_count(hwnd)) return CB_ERR;
      const std::string text = b.list_item(hwnd, i);
      char* out = reinterpret_cast<char*>(lParam);
      if (out) std::memcpy(out, text.c_str(), text.size() + 1);  // the caller sized it by CB_GETLBTEXTLEN
      // The copy includes the terminator but the answer does not: "Slow" writes 5 bytes and
      // returns 4.
      return static_cast<LRESULT>(text.size());
    }
    case SBM_SETPOS: return b.set_scroll_pos(hwnd, as_int(wParam));
    case SBM_GETPOS: return b.scroll_pos(hwnd);
    case SBM_SETRANGE: {
      // Read before the range changes, since the answer is the position from before the call.
      const int previous = b.scroll_pos(hwnd);
      b.set_scroll_range(hwnd, as_int(wParam), static_cast<int>(lParam));
      return previous;
    }
    case SBM_GETRANGE: {
      int lo = 0, hi = 0;
      b.scroll_range(hwnd, lo, hi);
      // Either pointer may be null, and that end of the range is then left out.
      if (auto* p = reinterpret_cast<int*>(wParam)) *p = lo;
      if (auto* p = reinterpret_cast<int*>(lParam)) *p = hi;
      return 0;
    }
    default: return std::nullopt;
  }
}

}  // namespace

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  // If the lookup gives handle 0, the answer is 0 as well, which the caller cannot tell from a
  // control that really answered 0.
  return SendMessageA(GetDlgItem(dialog, id), message, wParam, lParam);
}

HWND GetDlgItem(HWND dialog, int id) { return ctl() && alive(dialog) ? ctl()->dialog_item(dialog, id) : 0; }
int GetDlgCtrlID(HWND control) { return ctl() && alive(control) ? ctl()->control_id(control) : 0; }
HWND GetParent(HWND hwnd) { return ctl() && alive(hwnd) ? ctl()->parent_window(hwnd) : 0; }

BOOL SetWindowTextA(HWND hwnd, const char* text) {
  if (!alive(hwnd)) return FALSE;
  be().set_title(hwnd, text ? text : "");
  // An edit control reports every change of its text, a program-made one included, at once.
  const fw::ControlTemplate* control = fw::control_template(hwnd);
  // The parent's handler runs inside this call, before it returns. A handler for EN_CHANGE must
  // not set the same edit's text unconditionally, or it would enter itself again without end.
  if (control && control->kind == fw::ControlKind::edittext)
    SendMessageA(ctl()->parent_window(hwnd), WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(control->id), EN_CHANGE),
                 static_cast<LPARAM>(hwnd));
  return TRUE;
}

int GetWindowTextA(HWND hwnd, char* buffer, int max_count) {
  // A gone window still leaves a terminated empty string in the buffer, so the caller never reads
  // old bytes.
  if (!alive(hwnd)) return copy_text("", buffer, max_count);
  return copy_text(ctl() ? ctl()->window_text(hwnd) : std::string(), buffer, max_count);
}

int GetWindowTextLengthA(HWND hwnd) {
  return ctl() && alive(hwnd) ? static_cast<int>(ctl()->window_text(hwnd).size()) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, const char* text) { return SetWindowTextA(GetDlgItem(dialog, id), text); }

UINT GetDlgItemTextA(HWND dialog, int id, char* buffer, int max_count) {
  return static_cast<UINT>(GetWindowTextA(GetDlgItem(dialog, id), buffer, max_count));
}

// Accepts leading spaces, a minus when signed, and then digits up to the very end of the text. The
// translated flag stays FALSE until all checks have passed; it is what tells a typed 0 from a
// failure, as both return 0.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
  if (translated) *translated = FALSE;
  const HWND item = GetDlgItem(dialog, id);
  if (!item) return 0;
  const std::string text = ctl()->window_text(item);  // an item: the controls part is there
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const bool negative = is_signed && i < text.size() && text[i] == '-';
  if (negative) ++i;
  // Remembering where the digits begin lets the last check refuse an empty text or a lone "-".
  const std::size_t digits_from = i;
  unsigned long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
    // The signed limit is one above the largest positive int, because -2147483648 is valid.
    // Testing after each digit also keeps the value far from overflowing.
    if (value > (is_signed ? 0x80000000ull : 0xFFFFFFFFull)) return 0;  // out of range: not a number
  }
  // A signed 2147483648 gets through the loop and is refused here unless a minus came before it.
  // Text left after the digits, as in "12 ", is refused too.
  if (i == digits_from || i != text.size() || (is_signed && !negative && value > 0x7FFFFFFFull)) return 0;
  if (translated) *translated = TRUE;
  const auto v = static_cast<std::uint32_t>(value);
  // Negating in unsigned arithmetic wraps without overflow: "-5" returns 0xFFFFFFFB, which the
  // caller casts to int to get -5.
  return negative ? 0u - v : v;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  if (!ctl() || !alive(hwnd)) return FALSE;  // without controls every window takes input
  // The old state has to be read before the change, since it is what the call returns.
  const bool was_disabled = !ctl()->is_enabled(hwnd);
  ctl()->enable_window(hwnd, enable != FALSE);
  return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) { return alive(hwnd) && (!ctl() || ctl()->is_enabled(hwnd)) ? TRUE : FALSE; }

HWND SetFocus(HWND hwnd) {
  // Handle 0 is passed on to the backend, while a nonzero handle must belong to a living window.
  if (!ctl() || (hwnd != 0 && !alive(hwnd))) return 0;
  return ctl()->set_focus(hwnd);
}

HWND GetFocus() { return ctl() ? ctl()->focus() : 0; }

BOOL SetForegroundWindow(HWND hwnd) {
  if (!alive(hwnd)) return FALSE;
  // Without the controls part the window is only raised.
  if (platform::Controls* controls = ctl()) controls->set_foreground(hwnd);
  else be().bring_to_top(hwnd);
  return TRUE;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min_pos, int max_pos, BOOL /*redraw*/) {
  if (bar != SB_CTL || !alive(hwnd)) return FALSE;
  // A negative minimum survives the cast, as as_int restores it on the other side. The previous
  // position that the message answers with is dropped.
  SendMessageA(hwnd, SBM_SETRANGE, static_cast<WPARAM>(min_pos), max_pos);
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL /*redraw*/) {
  if (bar != SB_CTL) return 0;
  return static_cast<int>(SendMessageA(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), TRUE));
}

int GetScrollPos(HWND hwnd, int bar) {
  if (bar != SB_CTL) return 0;
  return static_cast<int>(SendMessageA(hwnd, SBM_GETPOS, 0, 0));
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min_pos, int* max_pos) {
  if (bar != SB_CTL || !alive(hwnd)) return FALSE;
  // The pointers travel as message parameters. This works because the message is handled before
  // the call returns, while the caller's variables still exist.
  SendMessageA(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(min_pos), reinterpret_cast<LPARAM>(max_pos));
  return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  const HWND button = GetDlgItem(dialog, id);
  if (!button) return FALSE;
  SendMessageA(button, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0));
}

// The result is ignored and the window is not destroyed, so its handle stays valid and it can be
// shown again.
BOOL EndDialog(HWND dialog, int /*result*/) {
  if (!alive(dialog)) return FALSE;
  be().show_window(dialog, SW_HIDE);
  return TRUE;
}

// ---- CWnd members over the calls above ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendDlgItemMessageA(m_hWnd, id, message, wParam, lParam);
}

// FromHandle gives nullptr for handle 0, so callers must check the result. A wrapper it makes
// stays owned by its map and must not be deleted.
CWnd* CWnd::GetDlgItem(int id) const { return CWnd::FromHandle(::GetDlgItem(m_hWnd, id)); }
// The leading :: is needed here and below: without it the name would find the member itself
// instead of the free function.
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
CWnd* CWnd::GetParent() const { return CWnd::FromHandle(::GetParent(m_hWnd)); }
int CWnd::GetWindowText(char* buffer, int max_count) const { return GetWindowTextA(m_hWnd, buffer, max_count); }
int CWnd::GetWindowTextLength() const { return GetWindowTextLengthA(m_hWnd); }
void CWnd::SetDlgItemText(int id, const char* text) { SetDlgItemTextA(m_hWnd, id, text); }
int CWnd::GetDlgItemText(int id, char* buffer, int max_count) const {
  return static_cast<int>(GetDlgItemTextA(m_hWnd, id, buffer, max_count));
}
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL is_signed) const {
  return ::GetDlgItemInt(m_hWnd, id, translated, is_signed);
}
void CWnd::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
CWnd* CWnd::SetFocus() { return CWnd::FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return CWnd::FromHandle(::GetFocus()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
