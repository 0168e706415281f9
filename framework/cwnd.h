// Windows and dialogs. A CWnd wraps a backend window; messages reach it through
// DispatchMessageA and its WindowProc.
#pragma once

#include <memory>
#include <string>

#include "framework/cdc.h"
#include "framework/data_exchange.h"
#include "framework/resources.h"
#include "framework/win_types.h"

class CWnd {
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  virtual ~CWnd();

  HWND m_hWnd = 0;
  HWND GetSafeHwnd() const { return m_hWnd; }

  // A wrapper for any window handle, made once per handle and kept.
  static CWnd* FromHandle(HWND hwnd);

  BOOL ShowWindow(int show_command);
  BOOL SetWindowPos(const CWnd* insert_after, int x, int y, int cx, int cy, UINT flags);
  void GetWindowRect(RECT* rect) const;
  void GetClientRect(RECT* rect) const;
  void SetWindowText(const char* text);
  BOOL IsWindowVisible() const;
  // The whole content goes to the screen again with the next presenting.
  void Invalidate(BOOL erase = TRUE);
  virtual BOOL DestroyWindow();
  // The context that draws on this window's content; the same object on every call.
  CDC* GetDC();
  int ReleaseDC(CDC* dc);

  // Handles one dispatched message.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // The template this window was made from, if any.
  virtual const fw::DialogTemplate* dialog_template() const { return nullptr; }

  // Controls and their texts.
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  CWnd* GetParent() const;
  int GetWindowText(char* buffer, int max_count) const;
  int GetWindowTextLength() const;
  void SetDlgItemText(int id, const char* text);
  int GetDlgItemText(int id, char* buffer, int max_count) const;
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL is_signed = TRUE) const;
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;

  // Input state.
  BOOL EnableWindow(BOOL enable = TRUE);  // TRUE when it was disabled before
  BOOL IsWindowEnabled() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  BOOL SetForegroundWindow();

  // Default processing of moves and repaints.
  void OnMove(int x, int y);
  void OnPaint();

 protected:
  void attach(HWND hwnd);
  void detach();

 private:
  std::unique_ptr<CDC> dc_;
};

class CDialog : public CWnd {
 public:
  CDialog() = default;
  explicit CDialog(UINT template_id, CWnd* parent = nullptr) : template_id_(template_id), parent_(parent) {}

  // Makes the modeless dialog window from the template; runs OnInitDialog. When that
  // returns TRUE the focus goes to the first control with a tab stop.
  virtual BOOL Create(UINT template_id, CWnd* parent = nullptr);
  BOOL Create() { return Create(template_id_, parent_); }

  // Sends the template's initialisation entries (the list entries) to their controls.
  virtual BOOL OnInitDialog();
  // Moves the dialog's values between its controls and their variables, in the direction
  // UpdateData gives.
  virtual void DoDataExchange(CDataExchange* /*dx*/) {}
  BOOL UpdateData(BOOL save = TRUE);
  // Apply (IDOK) and cancel (IDCANCEL, Escape, the close box) end the dialog; a modeless one is hidden.
  virtual void OnOK();
  virtual void OnCancel();
  void EndDialog(int result);
  // Keyboard navigation of the dialog; TRUE when the message was the dialog's (and has been handled).
  virtual BOOL IsDialogMessage(MSG* msg);

  // Routes IDOK and IDCANCEL to OnOK and OnCancel, and the close box to OnCancel.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  const fw::DialogTemplate* dialog_template() const override { return created_from_; }

  UINT template_id() const { return template_id_; }

 private:
  bool handle_dialog_key(const MSG& msg);
  void move_focus(bool backwards);
  void click_button(int id);

  UINT template_id_ = 0;
  CWnd* parent_ = nullptr;
  const fw::DialogTemplate* created_from_ = nullptr;
};

// Painting of a window between begin and end; draws on the window's content.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC() override;

 private:
  HWND hwnd_ = 0;
};
