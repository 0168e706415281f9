// The settings dialog: controls filled from and read into saver_settings, the scroll-bar
// steps, the commands and the live re-preparation of the rain behind the dialog.
#include "dialog/settings_dialog.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <type_traits>

#include "glyphs/colour_swatch.h"
#include "glyphs/strip_preparation.h"
#include "rain/column_layout.h"
#include "run/run_state.h"
#include "settings/saver_settings.h"
#include "settings/settings_table.h"

namespace {

using Entry = fw::MessageMapEntry<CSettingsDlg>;

const std::array<Entry, 13> kMessageMap = {
    fw::on_hscroll(&CSettingsDlg::OnHScroll),
    fw::on_move(&CSettingsDlg::OnMove),
    fw::on_message(WM_PAINT, &CSettingsDlg::OnPaint),
    fw::on_command(BN_CLICKED, dlg::kColorSwatch, &CSettingsDlg::OnColorClicked),
    fw::on_command(BN_CLICKED, dlg::kBackgroundSwatch, &CSettingsDlg::OnBackgroundClicked),
    fw::on_command(BN_CLICKED, dlg::kFirstBold, &CSettingsDlg::OnOptionClicked),
    fw::on_command(BN_CLICKED, dlg::kSmallFont, &CSettingsDlg::OnSmallFontClicked),
    fw::on_command(BN_CLICKED, dlg::kRevert, &CSettingsDlg::OnRevert),
    fw::on_command(CBN_SELCHANGE, dlg::kGridList, &CSettingsDlg::OnGridChanged),
    fw::on_command(EN_CHANGE, dlg::kExitTime, &CSettingsDlg::OnExitTimeChanged),
    fw::on_command(BN_CLICKED, dlg::kFirstChanging, &CSettingsDlg::OnOptionClicked),
    fw::on_command(BN_CLICKED, dlg::kMultiMonitor, &CSettingsDlg::OnOptionClicked),
    fw::on_command(CBN_SELCHANGE, dlg::kSizeList, &CSettingsDlg::OnSizeChanged),
};

// Offered to the glyph-colour chooser: the default glyph colour, a light green, then white.
constexpr COLORREF kGlyphCustomColors[16] = {
    RGB(0, 255, 100), RGB(140, 255, 140), 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
    0xFFFFFF,         0xFFFFFF,           0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
};
constexpr COLORREF kBackgroundCustomColors[16] = {};

// The one table both choosers are handed; refilled before every opening, so what a user
// defines in a chooser lasts only until the next one opens.
COLORREF custom_colors[16];

constexpr int kGridListHeight = 90;

// The controls that hold a stored setting, each with its field, and a bar with the display
// of its value. Ranges, limits, and which bar is the minimum of which, are the settings
// table's.
enum class Exchange { bar, list, check };
struct SettingControl {
  int id;
  std::int32_t SaverSettings::*field;
  Exchange how;
  int display = 0;
};
constexpr SettingControl kSettingControls[] = {
    {dlg::kGridList, &SaverSettings::lines_grid, Exchange::list},
    {dlg::kSizeList, &SaverSettings::lines_scale, Exchange::list},
    {dlg::kSmallFont, &SaverSettings::lines_font, Exchange::check},
    {dlg::kFirstBold, &SaverSettings::lines_fbold, Exchange::check},
    {dlg::kFirstChanging, &SaverSettings::lines_fchanging, Exchange::check},
    {dlg::kMultiMonitor, &SaverSettings::lines_multimon, Exchange::check},
    {dlg::kSpeedBar, &SaverSettings::lines_speed, Exchange::bar, dlg::kSpeedText},
    {dlg::kSpeedLowBar, &SaverSettings::lines_speed_low, Exchange::bar, dlg::kSpeedText},
    {dlg::kCountBar, &SaverSettings::lines_cnt, Exchange::bar, dlg::kCountText},
    {dlg::kLengthBar, &SaverSettings::lines_len_hi, Exchange::bar, dlg::kLengthText},
    {dlg::kLengthLowBar, &SaverSettings::lines_len_low, Exchange::bar, dlg::kLengthText},
    {dlg::kBoldBar, &SaverSettings::lines_bold, Exchange::bar, dlg::kBoldText},
    {dlg::kChangingBar, &SaverSettings::lines_changing, Exchange::bar, dlg::kChangingText},
};

const SettingControl* control_with_id(int id) {
  for (const SettingControl& c : kSettingControls)
    if (c.id == id) return &c;
  return nullptr;
}

const SettingControl* control_of(std::int32_t SaverSettings::*field) {
  for (const SettingControl& c : kSettingControls)
    if (c.field == field) return &c;
  return nullptr;
}

// The maximum that bounds a minimum field (lines_speed for lines_speed_low), or nullptr.
std::int32_t SaverSettings::*maximum_of(std::int32_t SaverSettings::*field) {
  const SettingRow* row = find_setting(field);
  return row ? row->limit.ceiling_field : nullptr;
}

// The minimum a maximum field bounds (lines_speed_low for lines_speed), or nullptr.
std::int32_t SaverSettings::*minimum_of(std::int32_t SaverSettings::*field) {
  for (const SettingRow& row : settings_table())
    if (row.number && row.limit.ceiling_field == field) return row.number;
  return nullptr;
}
static_assert(std::is_same_v<std::int32_t, int>, "the DDX_ calls exchange the fields as int");

// The largest multiple of 5 below cur, and the smallest above it.
int page_left(int cur) {
  const int t = cur - 1;
  return t >= 0 ? (t / 5) * 5 : ((cur - 6) / 5) * 5;
}
int page_right(int cur) { return ((cur + 5) / 5) * 5; }

}  // namespace

void CSettingsDlg::DoDataExchange(CDataExchange* dx) {
  for (const SettingControl& c : kSettingControls) {
    const SettingRow* row = find_setting(c.field);
    if (!row) continue;
    const SettingRange range = setting_range(*row);
    int& value = saver_settings.*c.field;
    switch (c.how) {
      case Exchange::check: DDX_Check(dx, c.id, value); break;
      case Exchange::list:
        DDX_CBIndex(dx, c.id, value);
        // No selection (-1) reads as the first entry.
        if (dx->m_bSaveAndValidate) value = std::clamp(value, range.low, range.high);
        break;
      case Exchange::bar:
        if (!dx->m_bSaveAndValidate)
          if (CScrollBar* b = bar(c.id)) b->SetScrollRange(range.low, range.high, TRUE);
        DDX_Scroll(dx, c.id, value);
        break;
    }
  }
}

LRESULT CSettingsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (fw::dispatch_message_map<CSettingsDlg>(*this, kMessageMap, message, wParam, lParam)) return 0;
  return CDialog::WindowProc(message, wParam, lParam);
}

CScrollBar* CSettingsDlg::bar(int id) const { return CScrollBar::FromHandle(::GetDlgItem(m_hWnd, id)); }

void CSettingsDlg::set_text(int id, const char* format, int a, int b) {
  char text[32];
  std::snprintf(text, sizeof text, format, a, b);
  SetDlgItemText(id, text);
}

void CSettingsDlg::focus_exit() {
  if (CWnd* exit = GetDlgItem(dlg::kExit)) exit->SetFocus();
}

void CSettingsDlg::show_value(int display, std::int32_t SaverSettings::*field, int value) {
  const SaverSettings& s = saver_settings;
  if (const auto maximum = maximum_of(field)) set_text(display, "%i/%i", s.*maximum, value);
  else if (const auto minimum = minimum_of(field)) set_text(display, "%i/%i", value, s.*minimum);
  else set_text(display, "%i", value);
}

void CSettingsDlg::ShowSettings() {
  UpdateData(FALSE);
  const SaverSettings& s = saver_settings;
  // A pair's display once, from its maximum.
  for (const SettingControl& c : kSettingControls)
    if (c.display != 0 && !maximum_of(c.field)) show_value(c.display, c.field, s.*c.field);
  // Raises EN_CHANGE, so OnExitTimeChanged runs here; callers follow with UpdateButtons(false).
  set_text(dlg::kExitTime, "%i", static_cast<int>(s.lines_timeout));
}

void CSettingsDlg::ReadSettings() { UpdateData(TRUE); }

bool CSettingsDlg::HasSavedSettings() {
  return !reg_read_string(settings_key, find_setting(&SaverSettings::lines_cnt)->name).empty();
}

void CSettingsDlg::UpdateButtons(bool changed) {
  if (CWnd* apply = GetDlgItem(dlg::kApply)) apply->EnableWindow(changed ? TRUE : FALSE);
  const bool revert = changed && HasSavedSettings();
  if (CWnd* button = GetDlgItem(dlg::kRevert)) button->EnableWindow(revert ? TRUE : FALSE);
}

void CSettingsDlg::OnHScroll(UINT code, UINT position, CScrollBar* scroll_bar) {
  // Only the dialog's scroll-bar controls report here; the dialog has no window scroll bars.
  if (!scroll_bar || !::IsWindow(scroll_bar->GetSafeHwnd())) return;
  const int cur = scroll_bar->GetScrollPos();
  int p = 0;
  switch (code) {
    case SB_LINELEFT: p = cur - 1; break;
    case SB_LINERIGHT: p = cur + 1; break;
    case SB_PAGELEFT: p = page_left(cur); break;
    case SB_PAGERIGHT: p = page_right(cur); break;
    case SB_THUMBTRACK:
      p = static_cast<int>(position);
      scroll_bar->SetScrollPos(p, TRUE);
      break;
    default:  // thumb released, Home, End, end of scrolling: nothing moves
      UpdateButtons(true);
      return;
  }
  int min_pos = 0, max_pos = 0;
  scroll_bar->GetScrollRange(&min_pos, &max_pos);
  if (p > max_pos) p = max_pos;
  if (p < min_pos) p = min_pos;
  scroll_bar->SetScrollPos(p, TRUE);

  if (const SettingControl* c = control_with_id(scroll_bar->GetDlgCtrlID()); c && c->how == Exchange::bar) {
    // A minimum pushed above its maximum takes the maximum along, and a maximum pushed below
    // its minimum the minimum.
    SaverSettings& s = saver_settings;
    const auto maximum = maximum_of(c->field), minimum = minimum_of(c->field);
    std::int32_t SaverSettings::*pushed = nullptr;
    if (maximum && p > s.*maximum) pushed = maximum;
    if (minimum && p < s.*minimum) pushed = minimum;
    if (pushed) {
      s.*pushed = p;
      const SettingControl* other = control_of(pushed);
      if (CScrollBar* b = other ? bar(other->id) : nullptr) b->SetScrollPos(p, TRUE);
    }
    show_value(c->display, c->field, p);
  }
  ReadSettings();
  rain_relayout();
  UpdateButtons(true);
}

BOOL CSettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd* list = GetDlgItem(dlg::kGridList)) {
    // A drop-down list's height includes its dropped-down part.
    RECT r{};
    list->GetWindowRect(&r);
    list->SetWindowPos(nullptr, 0, 0, r.right - r.left, kGridListHeight, SWP_NOMOVE | SWP_NOZORDER);
  }
  load_settings();  // the dialog always opens with what is stored
  ShowSettings();
  UpdateButtons(false);
  SetForegroundWindow();
  focus_exit();
  return FALSE;  // the focus has been set
}

void CSettingsDlg::OnOK() {
  ReadSettings();
  if (std::string failure; !save_settings(&failure)) {
    // The unsaved values stay in the record, the rain and the controls, and Apply stays for another try.
    const std::string text = "The settings could not be saved.\n\n" + (failure.empty() ? "Unknown reason." : failure);
    AfxMessageBox(text.c_str(), MB_OK);
    return;
  }
  rain_reinit();
  UpdateButtons(false);
  focus_exit();
  draw_color_swatch(this);
  draw_background_swatch(this);
}

void CSettingsDlg::OnCancel() {
  dialog_state = DialogState::exit_requested;
  CDialog::OnCancel();
}

void CSettingsDlg::OnRevert() {
  load_settings();
  ShowSettings();
  prepare_strips();
  draw_color_swatch(this);
  draw_background_swatch(this);
  rain_relayout();
  UpdateButtons(false);
  focus_exit();
}

void CSettingsDlg::OnOptionClicked() {
  ReadSettings();
  rain_relayout();
  UpdateButtons(true);
}

void CSettingsDlg::OnSmallFontClicked() {
  ReadSettings();
  show_new_glyphs();
}

void CSettingsDlg::show_new_glyphs() {
  prepare_strips();
  draw_color_swatch(this);
  draw_background_swatch(this);
  rain_relayout();
  UpdateButtons(true);
}

void CSettingsDlg::OnGridChanged() {
  OnOptionClicked();
  ShowWindow(SW_SHOWNA);
}

// The glyph size changes the strips' scale and the cell pitch, and with them the columns.
void CSettingsDlg::OnSizeChanged() {
  ReadSettings();
  prepare_strips();
  rain_relayout();
  UpdateButtons(true);
}

void CSettingsDlg::OnExitTimeChanged() {
  char text[64] = {};
  if (CWnd* box = GetDlgItem(dlg::kExitTime)) box->GetWindowText(text, static_cast<int>(sizeof text));
  saver_settings.lines_timeout = static_cast<std::uint32_t>(parse_int(text));
  UpdateButtons(true);
}

bool CSettingsDlg::choose_colour(std::uint32_t* field, const COLORREF (&custom)[16]) {
  std::copy(std::begin(custom), std::end(custom), std::begin(custom_colors));
  CColorDialog chooser(*field, 0, this);
  chooser.m_cc.rgbResult = *field;
  chooser.m_cc.lpCustColors = custom_colors;
  chooser.m_cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (chooser.DoModal() != IDOK) return false;
  *field = chooser.m_cc.rgbResult;
  return true;
}

void CSettingsDlg::OnColorClicked() {
  if (choose_colour(&saver_settings.lines_color, kGlyphCustomColors)) show_new_glyphs();
}

void CSettingsDlg::OnBackgroundClicked() {
  if (choose_colour(&saver_settings.lines_background, kBackgroundCustomColors)) show_new_glyphs();
}

void CSettingsDlg::OnMove(int x, int y) {
  CDialog::OnMove(x, y);
  rain_relayout();
}

void CSettingsDlg::OnPaint() {
  CPaintDC dc(this);
  draw_color_swatch(this);
  draw_background_swatch(this);
}
