// The DDX_ calls, through the controls' own messages.
#include "framework/data_exchange.h"

#include "framework/controls.h"
#include "framework/cwnd.h"
#include "framework/dialog_api.h"

// Each call takes its direction from the exchange object and then reads the control into the
// variable or sets the control from it, the check box and list by dialog item messages, the scroll
// bar through its wrapper.
void DDX_Check(CDataExchange* dx, int id, int& value) {
  if (dx->m_bSaveAndValidate) value = static_cast<int>(dx->m_pDlgWnd->SendDlgItemMessage(id, BM_GETCHECK));
  else dx->m_pDlgWnd->SendDlgItemMessage(id, BM_SETCHECK, static_cast<WPARAM>(value));
}

// An index of -1 survives the cast to WPARAM, because the receiving side turns it back into an
// int.
void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  if (dx->m_bSaveAndValidate) index = static_cast<int>(dx->m_pDlgWnd->SendDlgItemMessage(id, CB_GETCURSEL));
  else dx->m_pDlgWnd->SendDlgItemMessage(id, CB_SETCURSEL, static_cast<WPARAM>(index));
}

void DDX_Scroll(CDataExchange* dx, int id, int& value) {
  CScrollBar* bar = CScrollBar::FromHandle(::GetDlgItem(dx->m_pDlgWnd->GetSafeHwnd(), id));
  if (dx->m_bSaveAndValidate) value = bar ? bar->GetScrollPos() : 0;
  else if (bar) bar->SetScrollPos(value, TRUE);
}
