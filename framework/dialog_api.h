// Win32-shaped calls on dialogs and their controls: texts, scroll bars, check boxes, lists,
// enabling, focus, and the synchronous SendMessageA that control messages go through.
#pragma once

#include "framework/win_types.h"

// Control messages (WM_SETTEXT, WM_GETTEXT, BM_*, CB_*, SBM_*) act on the control; any other
// message goes to the window object's WindowProc at once.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
HWND GetParent(HWND hwnd);

BOOL SetWindowTextA(HWND hwnd, const char* text);
int GetWindowTextA(HWND hwnd, char* buffer, int max_count);
int GetWindowTextLengthA(HWND hwnd);
BOOL SetDlgItemTextA(HWND dialog, int id, const char* text);
UINT GetDlgItemTextA(HWND dialog, int id, char* buffer, int max_count);
// The control's text read as a number; *translated tells whether it was one.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);

// Returns TRUE when the window was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
BOOL SetForegroundWindow(HWND hwnd);

// Scroll-bar controls (bar = SB_CTL: hwnd is the scroll bar itself).
BOOL SetScrollRange(HWND hwnd, int bar, int min_pos, int max_pos, BOOL redraw);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL GetScrollRange(HWND hwnd, int bar, int* min_pos, int* max_pos);

BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

// Ends a modeless dialog by hiding it.
BOOL EndDialog(HWND dialog, int result);
