// Wrappers for a dialog's controls, MFC-shaped. Each is a view of a control window that the
// dialog owns; FromHandle gives the one wrapper kept for a handle.
#pragma once

#include "framework/cwnd.h"

class CScrollBar : public CWnd {
 public:
  static CScrollBar* FromHandle(HWND hwnd);
  ~CScrollBar() override { m_hWnd = 0; }  // the dialog owns the control window

  void SetScrollRange(int min_pos, int max_pos, BOOL redraw = TRUE);
  void GetScrollRange(int* min_pos, int* max_pos) const;
  int SetScrollPos(int pos, BOOL redraw = TRUE);
  int GetScrollPos() const;
};

class CButton : public CWnd {
 public:
  static CButton* FromHandle(HWND hwnd);
  ~CButton() override { m_hWnd = 0; }

  void SetCheck(int check);
  int GetCheck() const;
};

class CComboBox : public CWnd {
 public:
  static CComboBox* FromHandle(HWND hwnd);
  ~CComboBox() override { m_hWnd = 0; }

  int AddString(const char* text);
  int GetCount() const;
  int SetCurSel(int index);
  int GetCurSel() const;
};
