// Windows and dialogs. A CWnd wraps a backend window; messages reach it through
// DispatchMessageA and its WindowProc.
#pragma once

#include <memory>
#include <string>

#include "framework/cdc.h"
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
  virtual BOOL DestroyWindow();
  // The context that draws on this window's content; the same object on every call.
  CDC* GetDC();
  int ReleaseDC(CDC* dc);

  // Handles one dispatched message.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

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

  // Makes the modeless dialog window from the template; runs OnInitDialog.
  virtual BOOL Create(UINT template_id, CWnd* parent = nullptr);
  BOOL Create() { return Create(template_id_, parent_); }

  virtual BOOL OnInitDialog() { return TRUE; }
  virtual void DoDataExchange() {}
  virtual void OnOK() {}
  virtual void OnCancel() {}
  // Keyboard navigation of the dialog; TRUE when the message was used by it.
  virtual BOOL IsDialogMessage(MSG* msg);

  UINT template_id() const { return template_id_; }

 private:
  UINT template_id_ = 0;
  CWnd* parent_ = nullptr;
};
