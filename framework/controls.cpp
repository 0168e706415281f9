// Control wrappers over the dialog calls.
#include "framework/controls.h"

#include <map>
#include <memory>

#include "framework/dialog_api.h"

namespace {
// One wrapper per handle and class, kept for the process (the dialog owns the windows).
template <class T>
T* wrapper_for(HWND hwnd) {
  // A handle of 0 yields no wrapper, so callers of FromHandle must expect nullptr for a control
  // that was not found.
  if (hwnd == 0) return nullptr;
  // Each class has its own map, so one handle asked for as two classes gets two wrappers. The map
  // is never freed, and adding entries does not move the wrappers, so a pointer handed out stays
  // valid for the rest of the process.
  static auto* wrappers = new std::map<HWND, std::unique_ptr<T>>();
  // Looking up a new handle adds an empty slot, which is filled just below.
  auto& slot = (*wrappers)[hwnd];
  if (!slot) {
    slot = std::make_unique<T>();
    slot->m_hWnd = hwnd;
  }
  return slot.get();
}
}  // namespace

CScrollBar* CScrollBar::FromHandle(HWND hwnd) { return wrapper_for<CScrollBar>(hwnd); }
// SB_CTL says that the handle is itself the scroll bar, not a window with a bar along its edge.
void CScrollBar::SetScrollRange(int min_pos, int max_pos, BOOL redraw) {
  ::SetScrollRange(m_hWnd, SB_CTL, min_pos, max_pos, redraw);
}
void CScrollBar::GetScrollRange(int* min_pos, int* max_pos) const {
  ::GetScrollRange(m_hWnd, SB_CTL, min_pos, max_pos);
}
int CScrollBar::SetScrollPos(int pos, BOOL redraw) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
int CScrollBar::GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }

CButton* CButton::FromHandle(HWND hwnd) { return wrapper_for<CButton>(hwnd); }
void CButton::SetCheck(int check) { SendMessageA(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0); }
int CButton::GetCheck() const { return static_cast<int>(SendMessageA(m_hWnd, BM_GETCHECK, 0, 0)); }

CComboBox* CComboBox::FromHandle(HWND hwnd) { return wrapper_for<CComboBox>(hwnd); }
int CComboBox::AddString(const char* text) {
  // The text travels as a pointer inside LPARAM, and narrowing the reply to int keeps the sign of
  // a negative error such as CB_ERR.
  return static_cast<int>(SendMessageA(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}
int CComboBox::GetCount() const { return static_cast<int>(SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0)); }
int CComboBox::SetCurSel(int index) {
  return static_cast<int>(SendMessageA(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
}
int CComboBox::GetCurSel() const { return static_cast<int>(SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0)); }
