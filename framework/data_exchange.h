// Dialog data exchange: UpdateData hands DoDataExchange the direction, and the DDX_ calls
// move one value between a control and a variable in that direction.
#pragma once

#include "framework/win_types.h"

class CWnd;

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL save) : m_pDlgWnd(dialog), m_bSaveAndValidate(save) {}
  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;  // TRUE: controls to variables; FALSE: variables to controls
};

// A check box's state (0 or 1 as the control holds it).
void DDX_Check(CDataExchange* dx, int id, int& value);
// A list's selected index, -1 for none.
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// A scroll bar's position; a missing bar reads as 0.
void DDX_Scroll(CDataExchange* dx, int id, int& value);
