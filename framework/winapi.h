// Win32-shaped free functions of the framework: time, input state, cursor, messages,
// windows by handle, system metrics, message box and the end of the process.
#pragma once

#include "framework/win_types.h"

DWORD GetTickCount();
void Sleep(DWORD milliseconds);
// Waits until a message or another event of the window system arrives, or the time is over
// (INFINITE: never); WAIT_OBJECT_0 when woken, WAIT_TIMEOUT otherwise. Handles are not
// taken: count must be 0.
DWORD MsgWaitForMultipleObjects(DWORD count, const void* handles, BOOL wait_all, DWORD milliseconds, DWORD wake_mask);

BOOL GetCursorPos(POINT* point);
SHORT GetAsyncKeyState(int virtual_key);
int ShowCursor(BOOL show);
HCURSOR GetCursor();
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR LoadCursorA(void* instance, int cursor_id);

int GetSystemMetrics(int index);
// Dots per inch of the monitor that shows the window, as the desktop is set (96 is 100 %);
// a null window gives the primary monitor's.
UINT GetDpiForWindow(HWND hwnd);

HWND FindWindowA(const char* class_name, const char* window_name);
BOOL BringWindowToTop(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int show_command);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
// Whether anything of the window can be seen now: shown, not wholly covered, with the
// display on. The framework's own: Win32 has no one call for it.
BOOL afx_window_seen(HWND hwnd);
BOOL CloseWindow(HWND hwnd);
BOOL DestroyWindow(HWND hwnd);

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

int AfxMessageBox(const char* text, UINT type = MB_OK);
// The process ends at once with this status.
[[noreturn]] void afx_exit(int status);
