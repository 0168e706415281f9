// Base units of a font, and the conversion of dialog units to pixels.
#include "platform/qt/dialog_units.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>

#include <algorithm>

namespace platform::qt {

namespace {
int mul_div(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}
}  // namespace

int DialogUnits::x(int units) const { return mul_div(units, base_x, 4); }
int DialogUnits::y(int units) const { return mul_div(units, base_y, 8); }

QFont dialog_font(int points) {
  QFont font = QGuiApplication::font();
  font.setPointSize(std::max(points, 1));
  return font;
}

DialogUnits dialog_units(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogUnits units;
  units.base_x = std::max((letters / 26 + 1) / 2, 1);
  units.base_y = std::max(metrics.height(), 1);
  return units;
}

}  // namespace platform::qt
