// The settings dialog (template 112), opened above the rain in configuration mode. It keeps
// no copy of the settings: every change goes into saver_settings and the running rain at once.
#pragma once

#include "framework/afx.h"

// Control ids of template 112.
namespace dlg {
inline constexpr int kApply = 1;  // IDOK
inline constexpr int kExit = 2;   // IDCANCEL
inline constexpr int kRevert = 3;
inline constexpr int kSmallFont = 1003;
inline constexpr int kMultiMonitor = 1004;
inline constexpr int kFirstBold = 1005;
inline constexpr int kSpeedBar = 1006;
inline constexpr int kBoldBar = 1007;
inline constexpr int kCountBar = 1008;
inline constexpr int kCountText = 1009;
inline constexpr int kSpeedText = 1010;
inline constexpr int kChangingBar = 1011;
inline constexpr int kBoldText = 1012;
inline constexpr int kChangingText = 1013;
inline constexpr int kFirstChanging = 1014;
inline constexpr int kSpeedLowBar = 1015;
inline constexpr int kLengthBar = 1016;
inline constexpr int kLengthText = 1017;
inline constexpr int kLengthLowBar = 1018;
inline constexpr int kColorSwatch = 1021;
inline constexpr int kBackgroundSwatch = 1022;
inline constexpr int kGridList = 1024;
inline constexpr int kExitTime = 1025;
inline constexpr int kSizeList = 1026;
}  // namespace dlg

class CSettingsDlg : public CDialog {
 public:
  CSettingsDlg() : CDialog(112, nullptr) {}

  void DoDataExchange() override;
  BOOL OnInitDialog() override;
  void OnOK() override;      // Apply
  void OnCancel() override;  // Exit

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Controls from the record, and the record from the scroll bars, the list and the check boxes.
  void ShowSettings();
  void ReadSettings();
  // True when a set of settings is stored to go back to.
  bool HasSavedSettings();
  // Apply enabled exactly when changed; Revert when changed and settings are stored.
  void UpdateButtons(bool changed);

  // Handlers of the message map, in its order.
  void OnHScroll(UINT code, UINT position, CScrollBar* bar);
  void OnMove(int x, int y);
  void OnPaint();
  void OnColorClicked();
  void OnBackgroundClicked();
  void OnOptionClicked();
  void OnSmallFontClicked();
  void OnRevert();
  void OnGridChanged();
  void OnExitTimeChanged();
  void OnSizeChanged();

 private:
  CScrollBar* bar(int id) const;
  void set_bar(int id, int min_pos, int max_pos, int pos);
  void set_text(int id, const char* format, int a, int b = 0);
  void focus_exit();
  // Opens the colour chooser on *field with the given custom colours; true when one was confirmed.
  bool choose_colour(std::uint32_t* field, const COLORREF (&custom)[16]);
};

extern CSettingsDlg settings_dialog;
