// The Win32 codes that the backend interface carries, with their Win32 names and values:
// window messages and their notification codes, how a message packs two words into one
// parameter, show and placement commands, keys, and the styles of the dialog templates.
// Every backend without <windows.h> reads them from here; the Win32 backend passes them
// straight through, since they are the system's own.
#pragma once

#include <cstdint>

using UINT = unsigned int;
using LONG = std::int32_t;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using SHORT = std::int16_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Two 16-bit words in one parameter: WM_COMMAND's (control id, notification code),
// WM_HSCROLL's (scroll code, thumb position), a mouse message's (x, y).
constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFFu); }
// Shifting before masking drops everything above bit 31 of a 64-bit parameter. The result is
// unsigned, so a coordinate left of or above the origin needs a cast to SHORT: 0xFFFB reads as
// 65531, and as -5 after the cast.
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFFu); }
// Each half is masked first, so an oversized low value can't spill into the high one. Control 1000
// with EN_CHANGE packs to 0x030003E8, which LOWORD and HIWORD take apart again.
constexpr WPARAM MAKEWPARAM(unsigned lo, unsigned hi) { return (lo & 0xFFFFu) | ((hi & 0xFFFFu) << 16); }
// The 32 packed bits are widened without a sign: where LPARAM has 64 bits, two halves of 0xFFFF
// give 0xFFFFFFFF, not -1.
constexpr LPARAM MAKELPARAM(unsigned lo, unsigned hi) {
  return static_cast<LPARAM>(static_cast<DWORD>((lo & 0xFFFFu) | ((hi & 0xFFFFu) << 16)));
}

// Window messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_DISPLAYCHANGE = 0x007E;  // the monitors or their layout changed
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
// Keys pressed with Alt held, and F10 on its own, come as this message instead of WM_KEYDOWN.
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
// Its position is in screen pixels, where the other mouse messages give client ones; the high word
// of wParam is the signed wheel movement.
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;

// Scroll-bar codes of WM_HSCROLL.
inline constexpr UINT SB_LINELEFT = 0;
inline constexpr UINT SB_LINERIGHT = 1;
inline constexpr UINT SB_PAGELEFT = 2;
inline constexpr UINT SB_PAGERIGHT = 3;
inline constexpr UINT SB_THUMBPOSITION = 4;
inline constexpr UINT SB_THUMBTRACK = 5;
inline constexpr UINT SB_LEFT = 6;
inline constexpr UINT SB_RIGHT = 7;
inline constexpr UINT SB_ENDSCROLL = 8;
// Not a scroll code, though it equals SB_PAGELEFT: it tells the scroll-bar functions that the
// window is itself the scroll bar.
inline constexpr int SB_CTL = 2;

// Control notifications.
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT CBN_SELCHANGE = 1;
// Also sent when the program sets the text itself; the Win32 backend's set_title therefore marks
// its own change, and window_procedure drops a dialog's WM_COMMAND meanwhile.
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;

// Control messages.
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
// The length leaves out the terminating zero, while the size given to WM_GETTEXT counts it: a
// buffer needs this result plus one.
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
// Selecting this way sends no CBN_SELCHANGE, so whatever depends on the choice must be updated by
// the caller.
inline constexpr UINT CB_SETCURSEL = 0x014E;
// Answers with the item's index. In a CBS_SORT list that need not be the last one, and the items
// after it move down by one.
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT SBM_SETPOS = 0x00E0;
inline constexpr UINT SBM_GETPOS = 0x00E1;
inline constexpr UINT SBM_SETRANGE = 0x00E2;
inline constexpr UINT SBM_GETRANGE = 0x00E3;
inline constexpr LRESULT CB_ERR = -1;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
// The Win32 backend's show_window compares with exactly this value to keep a top-level rain window
// on its monitor's whole rectangle; another command ends that.
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;

// SetWindowPos flags.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
// The SWP_NO flags switch off parts of the call, so leaving one out makes its argument count.
// Without this one, the Win32 backend's set_window_pos raises the window to the top.
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;

// Keys.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_ESCAPE = 0x1B;

// Mouse-message key state in wParam.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// Message boxes.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Window styles used by the templates.
inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CHILD = 0x40000000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000u;
// Two bits, one of them WS_BORDER: test for a caption with (style & WS_CAPTION) == WS_CAPTION,
// since a plain border also gives a nonzero result.
inline constexpr DWORD WS_CAPTION = 0x00C00000u;
inline constexpr DWORD WS_SYSMENU = 0x00080000u;
inline constexpr DWORD WS_THICKFRAME = 0x00040000u;
inline constexpr DWORD WS_GROUP = 0x00020000u;
inline constexpr DWORD WS_TABSTOP = 0x00010000u;
// The same bit as WS_GROUP: it means a minimise box on a window with a caption and the start of a
// group on a control.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;
inline constexpr DWORD DS_SYSMODAL = 0x0002u;
inline constexpr DWORD DS_SETFONT = 0x0040u;
inline constexpr DWORD DS_MODALFRAME = 0x0080u;
inline constexpr DWORD DS_CENTER = 0x0800u;
inline constexpr DWORD WS_BORDER = 0x00800000u;
inline constexpr DWORD WS_DISABLED = 0x08000000u;
inline constexpr DWORD WS_VSCROLL = 0x00200000u;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008u;
// Extended styles are a separate word: this value equals WS_GROUP, so the two sets must not be
// mixed.
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000u;

// Control styles used by the templates.
inline constexpr DWORD ES_LEFT = 0x0000u;
inline constexpr DWORD ES_RIGHT = 0x0002u;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080u;
inline constexpr DWORD ES_READONLY = 0x0800u;
inline constexpr DWORD ES_NUMBER = 0x2000u;
inline constexpr DWORD SS_LEFT = 0x0000u;
inline constexpr DWORD SS_BITMAP = 0x000Eu;
inline constexpr DWORD SS_NOTIFY = 0x0100u;
inline constexpr DWORD SBS_HORZ = 0x0000u;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003u;
inline constexpr DWORD CBS_SORT = 0x0100u;
inline constexpr DWORD BS_PUSHBUTTON = 0x0000u;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001u;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003u;
inline constexpr DWORD BS_LEFTTEXT = 0x0020u;
// The button kinds are numbers, not flags, so mask before comparing: BS_AUTOCHECKBOX | BS_LEFTTEXT
// is 0x0023, and masked it is 3. Testing single bits would take a BS_DEFPUSHBUTTON (1) for part of
// a check box (3).
inline constexpr DWORD BS_TYPEMASK = 0x000Fu;
