// The common colour chooser, MFC-shaped: a CHOOSECOLOR block and a modal DoModal.
#pragma once

#include "framework/cwnd.h"

inline constexpr DWORD CC_RGBINIT = 0x0001;
inline constexpr DWORD CC_FULLOPEN = 0x0002;
inline constexpr DWORD CC_PREVENTFULLOPEN = 0x0004;
inline constexpr DWORD CC_ENABLEHOOK = 0x0010;
inline constexpr DWORD CC_ANYCOLOR = 0x0100;

struct CHOOSECOLOR {
  DWORD lStructSize = sizeof(CHOOSECOLOR);
  HWND hwndOwner = 0;
  std::uintptr_t hInstance = 0;
  COLORREF rgbResult = 0;
  COLORREF* lpCustColors = nullptr;  // 16 entries, read and written by the chooser
  DWORD Flags = 0;
  LPARAM lCustData = 0;
  void* lpfnHook = nullptr;
  const char* lpTemplateName = nullptr;
};

class CColorDialog : public CDialog {
 public:
  explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);

  // IDOK when the user confirmed a colour (then in m_cc.rgbResult), IDCANCEL otherwise.
  virtual int DoModal();
  COLORREF GetColor() const { return m_cc.rgbResult; }

  CHOOSECOLOR m_cc;
};
