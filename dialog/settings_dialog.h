// The settings dialog (template 112), opened above the rain in configuration mode. It keeps
// no copy of the settings: every change goes into saver_settings and the running rain at once.
#pragma once

#include "framework/afx.h"
#include "res/resource_ids.h"
#include "settings/saver_settings.h"

class CSettingsDlg : public CDialog {
 public:
  CSettingsDlg() : CDialog(res::kSettingsDialog, nullptr) {}

  void DoDataExchange(CDataExchange* dx) override;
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
  void set_text(int id, const char* format, int a, int b = 0);
  // A bar's display: its value, or for a pair of bars the maximum and the minimum.
  void show_value(int display, std::int32_t SaverSettings::*field, int value);
  void focus_exit();
  // After a change of colour or glyph sheet: the strips, the swatches and the rain anew.
  void show_new_glyphs();
  // Opens the colour chooser on *field with the given custom colours; true when one was confirmed.
  bool choose_colour(std::uint32_t* field, const COLORREF (&custom)[16]);
};

extern CSettingsDlg settings_dialog;
