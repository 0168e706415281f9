// The settings dialog (template 112), opened above the rain in configuration mode.
#pragma once

#include "framework/afx.h"

class CSettingsDlg : public CDialog {
 public:
  CSettingsDlg() : CDialog(112, nullptr) {}
};

extern CSettingsDlg settings_dialog;
