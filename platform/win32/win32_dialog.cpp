// The settings dialog's real controls: ids, texts, enabling and focus, scroll bars, check
// boxes, the drop-down list, the picture controls that show a surface (the colour swatches),
// the dialog's keyboard handling and the system's colour chooser.
#include <windows.h>
#include <commdlg.h>

#include <vector>

#include "platform/win32/native_handles.h"
#include "platform/win32/win32_backend.h"

namespace platform::win32 {
namespace {

// Sent, not posted: the control has processed the message by the time this returns, so a
// ProgramChange in the caller spans any notification raised meanwhile.
LRESULT send(WindowId w, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return SendMessageA(native(w), message, wparam, lparam);
}

// Declared ahead of its definition because adopt_pictures installs it by address.
LRESULT CALLBACK picture_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// List texts are UTF-8 in the program ("2×") and in the ANSI code page in the controls.
std::string convert(const std::string& text, UINT from, UINT to) {
  // The system calls treat a length of zero as an error, so empty text returns early.
  if (text.empty()) return text;
  // Passing the length instead of -1 keeps a terminator out of the counts, so the result has
  // exactly the converted bytes. "2×" is 3 bytes in UTF-8, 2 wide units, and 2 bytes in code page
  // 1252.
  const int n = static_cast<int>(text.size());
  const int wide_length = MultiByteToWideChar(from, 0, text.data(), n, nullptr, 0);
  // Text that can't be converted is passed on unchanged rather than lost.
  if (wide_length <= 0) return text;
  std::vector<wchar_t> wide(static_cast<std::size_t>(wide_length));
  MultiByteToWideChar(from, 0, text.data(), n, wide.data(), wide_length);
  const int length = WideCharToMultiByte(to, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return text;
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(to, 0, wide.data(), wide_length, out.data(), length, nullptr, nullptr);
  return out;
}
std::string to_ansi(const std::string& text) { return convert(text, CP_UTF8, CP_ACP); }
std::string from_ansi(const std::string& text) { return convert(text, CP_ACP, CP_UTF8); }

}  // namespace

WindowId Win32Backend::dialog_item(WindowId dialog, int control_id) {
  return id_of(GetDlgItem(native(dialog), control_id));
}
int Win32Backend::control_id(WindowId control) { return GetDlgCtrlID(native(control)); }
WindowId Win32Backend::parent_window(WindowId w) { return id_of(GetParent(native(w))); }

std::string Win32Backend::window_text(WindowId w) {
  // This length excludes the terminator, hence the extra element below, and may exceed the real
  // one, so the string is cut to what the copy reports.
  const int length = GetWindowTextLengthA(native(w));
  if (length <= 0) return {};
  std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
  const int got = GetWindowTextA(native(w), text.data(), length + 1);
  return std::string(text.data(), static_cast<std::size_t>(got > 0 ? got : 0));
}

bool Win32Backend::is_enabled(WindowId w) { return IsWindowEnabled(native(w)) != FALSE; }
void Win32Backend::enable_window(WindowId w, bool enabled) { EnableWindow(native(w), enabled ? TRUE : FALSE); }
WindowId Win32Backend::focus() { return id_of(GetFocus()); }
WindowId Win32Backend::set_focus(WindowId w) { return id_of(SetFocus(native(w))); }
void Win32Backend::set_foreground(WindowId w) { SetForegroundWindow(native(w)); }

void Win32Backend::set_scroll_range(WindowId bar, int min, int max) {
  // SB_CTL means that the handle is itself a scroll bar control, not a window with a built-in bar.
  SetScrollRange(native(bar), SB_CTL, min, max, TRUE);
}
bool Win32Backend::scroll_range(WindowId bar, int& min, int& max) {
  return GetScrollRange(native(bar), SB_CTL, &min, &max) != FALSE;
}
// Returns the position before the change, not the new one.
int Win32Backend::set_scroll_pos(WindowId bar, int pos) { return SetScrollPos(native(bar), SB_CTL, pos, TRUE); }
int Win32Backend::scroll_pos(WindowId bar) { return GetScrollPos(native(bar), SB_CTL); }

void Win32Backend::set_check(WindowId button, int state) {
  const ProgramChange change(program_change_);
  send(button, BM_SETCHECK, state ? BST_CHECKED : BST_UNCHECKED);
}
// Only BST_CHECKED counts as 1; an indeterminate box reads as 0.
int Win32Backend::check_state(WindowId button) { return send(button, BM_GETCHECK) == BST_CHECKED ? 1 : 0; }

int Win32Backend::add_list_item(WindowId list, const std::string& text) {
  const ProgramChange change(program_change_);
  const std::string shown = to_ansi(text);
  const LRESULT index = send(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  // CB_ERR (-1) and CB_ERRSPACE (-2) both come back as -1.
  return index < 0 ? -1 : static_cast<int>(index);
}
int Win32Backend::list_count(WindowId list) {
  const LRESULT n = send(list, CB_GETCOUNT);
  // An error reads as an empty list, so a loop over the items does nothing.
  return n < 0 ? 0 : static_cast<int>(n);
}
std::string Win32Backend::list_item(WindowId list, int index) {
  // A bad index yields CB_ERR, which is negative and gives an empty text. Otherwise the length
  // leaves out the terminator, for which the buffer has one more byte.
  const LRESULT length = send(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
  if (length < 0) return {};
  std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
  const LRESULT got = send(list, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  return got < 0 ? std::string() : from_ansi(std::string(text.data(), static_cast<std::size_t>(got)));
}
int Win32Backend::set_list_selection(WindowId list, int index) {
  const ProgramChange change(program_change_);
  // An index of -1 clears the selection, and the control answers that with CB_ERR as well, so a
  // result of -1 is not proof of failure.
  const LRESULT got = send(list, CB_SETCURSEL, static_cast<WPARAM>(index));
  return got < 0 ? -1 : static_cast<int>(got);
}
int Win32Backend::list_selection(WindowId list) {
  const LRESULT got = send(list, CB_GETCURSEL);
  return got < 0 ? -1 : static_cast<int>(got);
}

std::optional<bool> Win32Backend::dialog_message(WindowId dialog, const Message& m) {
  if (!IsWindow(native(dialog))) return false;
  MSG msg = to_native(m);
  // The system's dialog keyboard handling delivers what it takes itself; to the dialog's
  // procedure that is the message the program's pump is delivering.
  const Message* outer = dispatching_;
  // The pointer is valid only during this call, and the outer one is put back afterwards because a
  // handler run from here may pump messages and come through again.
  dispatching_ = &m;
  take_reposted(m);
  const bool used = IsDialogMessageA(native(dialog), &msg) != FALSE;
  dispatching_ = outer;
  return used;
}

bool Win32Backend::choose_color(ColorChoice& choice, std::uint32_t& chosen) {
  COLORREF custom[16];
  // The chooser edits this array in place, so the sixteen custom colours go through a local copy
  // of the type it expects.
  for (std::size_t i = 0; i < 16; ++i) custom[i] = choice.custom[i];
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = native(choice.owner);
  cc.rgbResult = choice.initial;
  cc.lpCustColors = custom;
  // Without CC_RGBINIT the chooser ignores rgbResult and starts from its default colour.
  cc.Flags = (choice.initial_given ? CC_RGBINIT : 0u) | (choice.full_open ? CC_FULLOPEN : 0u);
  const bool confirmed = ChooseColorA(&cc) != FALSE;
  // Copied back even after a cancel, so custom colours the user defined are kept; chosen is
  // written only on confirmation.
  for (std::size_t i = 0; i < 16; ++i) choice.custom[i] = custom[i];
  if (confirmed) chosen = cc.rgbResult;
  return confirmed;
}

// ---- picture controls ----

void Win32Backend::adopt_pictures(WindowId dialog, const DialogTemplate& dialog_template) {
  // Subclasses each picture control. Run it once per dialog: a second pass would get picture_proc
  // back as the control's own procedure, and it would then forward messages to itself.
  for (const ControlTemplate& c : dialog_template.controls) {
    if (c.kind != ControlKind::picture) continue;
    const HWND control = GetDlgItem(native(dialog), c.id);
    if (!control) continue;
    Window& w = adopt(id_of(control), nullptr);
    w.role = WindowRole::dialog;
    w.shows_surface = true;
    // The record is adopted before the swap because picture_proc looks it up by handle for the
    // messages it receives. The call returns the previous procedure, which must be kept for
    // forwarding.
    w.control_procedure = SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(picture_proc));
  }
}

bool Win32Backend::picture_procedure(WindowId w, std::uint32_t message, std::uintptr_t /*wparam*/,
                                     std::intptr_t /*lparam*/) {
  Window* rec = find(w);
  if (!rec) return false;
  switch (message) {
    // Claiming the erase keeps the system from filling the background first, which would flicker.
    case WM_ERASEBKGND: return true;  // the surface covers the whole control
    case WM_PAINT: paint(*rec); return true;
    // The last message a window gets: the record is marked dead, but false still lets the
    // control's own procedure do its cleanup.
    case WM_NCDESTROY: rec->alive = false; return false;
    default: return false;
  }
}

std::intptr_t Win32Backend::picture_original(WindowId w) {
  Window* rec = find(w);
  return rec ? rec->control_procedure : 0;
}

namespace {

LRESULT CALLBACK picture_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Win32Backend& b = win32();
  // Fetched before picture_procedure runs, so that marking the record dead on WM_NCDESTROY can't
  // affect where that message is forwarded.
  const LONG_PTR original = b.picture_original(id_of(hwnd));
  if (b.picture_procedure(id_of(hwnd), message, static_cast<std::uintptr_t>(wparam),
                          static_cast<std::intptr_t>(lparam)))
    return message == WM_ERASEBKGND ? 1 : 0;
  // A stored procedure may be a handle that converts between ANSI and Unicode, not a plain
  // address, so it has to be called through CallWindowProcA.
  return original ? CallWindowProcA(reinterpret_cast<WNDPROC>(original), hwnd, message, wparam, lparam)
                  : DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

}  // namespace platform::win32
