// Base units of a font, and the conversion of dialog units to pixels.
#include "platform/qt/dialog_units.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

#include <algorithm>
#include <string>

#include "platform/win32_codes.h"

namespace platform::qt {

namespace {
// Pixels of a control that its text cannot use: the check mark, a button's frame, a list's arrow.
int chrome(ControlKind kind, const QFont& font, int height) {
  QStyle* style = QApplication::style();
  if (!style) return 0;
  constexpr int kWide = 1000;
  const QRect whole(0, 0, kWide, std::max(height, 1));
  switch (kind) {
    case ControlKind::autocheckbox: {
      QStyleOptionButton option;
      option.rect = whole;
      option.fontMetrics = QFontMetrics(font);
      return kWide - style->subElementRect(QStyle::SE_CheckBoxContents, &option).width();
    }
    case ControlKind::pushbutton:
    case ControlKind::defpushbutton: {
      QStyleOptionButton option;
      option.rect = whole;
      option.fontMetrics = QFontMetrics(font);
      return kWide - style->subElementRect(QStyle::SE_PushButtonContents, &option).width();
    }
    case ControlKind::combobox: {
      QStyleOptionComboBox option;
      option.rect = whole;
      option.fontMetrics = QFontMetrics(font);
      option.frame = true;
      // The label is drawn a pixel in from each side of the edit field.
      return kWide - style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField).width() + 2;
    }
    default: return 0;
  }
}

}  // namespace

QFont dialog_font(int points) {
  QFont font = QGuiApplication::font();
  font.setPointSize(std::max(points, 1));
  return font;
}

DialogUnits dialog_units(const QFont& font) {
  const QFontMetrics metrics(font);
  DialogUnits units = base_units(metrics.horizontalAdvance(QString::fromLatin1(kBaseUnitLetters)), metrics.height());
  units.base_x = std::max(units.base_x, 1);
  units.base_y = std::max(units.base_y, 1);
  return units;
}

DialogUnits fit_texts(const DialogTemplate& dialog, const QFont& font, DialogUnits units) {
  const QFontMetrics metrics(font);
  const int widest = units.base_x * 4;  // however long a text, the dialog stays on a screen
  auto widen_for = [&](const ControlTemplate& c, const char* text) {
    if (!text || !*text || c.w <= 0 || !(c.style & WS_VISIBLE)) return;
    const int height = c.kind == ControlKind::combobox ? units.y(13) : units.y(c.h);
    const int needed = metrics.horizontalAdvance(QString::fromUtf8(text)) + chrome(c.kind, font, height);
    while (units.x(c.w) < needed && units.base_x < widest) ++units.base_x;
  };
  for (const ControlTemplate& c : dialog.controls) {
    if (c.kind == ControlKind::edittext || c.kind == ControlKind::scrollbar || c.kind == ControlKind::picture) continue;
    widen_for(c, c.text);
    for (const DialogInitEntry& entry : dialog.init_entries)
      if (entry.control_id == c.id) widen_for(c, entry.text);
  }
  return units;
}

}  // namespace platform::qt
