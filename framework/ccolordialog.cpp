// The colour chooser over the backend's modal chooser.
#include "framework/ccolordialog.h"

#include <algorithm>

#include "platform/backend.h"

namespace {
// The custom colours a chooser offers when the program gives none of its own.
COLORREF framework_custom_colors[16] = {
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
};
}  // namespace

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) {
  m_cc.hwndOwner = parent ? parent->GetSafeHwnd() : 0;
  m_cc.rgbResult = initial;
  m_cc.lpCustColors = framework_custom_colors;
  m_cc.Flags = flags | CC_ENABLEHOOK;
  if (initial != 0) m_cc.Flags |= CC_RGBINIT;
}

int CColorDialog::DoModal() {
  if (!m_cc.lpCustColors) return IDCANCEL;  // the chooser cannot open without its 16 custom colours
  platform::ColorChoice choice;
  choice.owner = m_cc.hwndOwner;
  choice.initial = m_cc.rgbResult & 0x00FFFFFFu;
  choice.initial_given = (m_cc.Flags & CC_RGBINIT) != 0;
  choice.full_open = (m_cc.Flags & CC_FULLOPEN) != 0 && (m_cc.Flags & CC_PREVENTFULLOPEN) == 0;
  std::copy_n(m_cc.lpCustColors, 16, choice.custom.begin());
  std::uint32_t chosen = 0;
  platform::Controls* controls = platform::backend().controls();
  const bool confirmed = controls && controls->choose_color(choice, chosen);
  std::copy_n(choice.custom.begin(), 16, m_cc.lpCustColors);
  if (!confirmed) return IDCANCEL;
  m_cc.rgbResult = chosen & 0x00FFFFFFu;
  return IDOK;
}
