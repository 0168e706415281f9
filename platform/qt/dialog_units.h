// Dialog units from the dialog's own font, the way Windows derives them: a horizontal unit
// is a quarter of the font's average character width (over the 52 letters), a vertical one
// an eighth of its height. A dialog laid out in them grows with its font, whatever the DPI.
#pragma once

#include <QtGui/QFont>

#include "platform/dialog_units.h"
#include "platform/templates.h"

namespace platform::qt {

using platform::DialogUnits;

// The desktop's own user-interface font at the template's point size (the template names a
// Windows face that a Linux desktop does not have).
QFont dialog_font(int points);
DialogUnits dialog_units(const QFont& font);

// The units widened where a text of the template (a label, a check box's or button's text,
// a list entry) would not fit its control in this font and style: letter widths differ from
// font to font, and Windows' face is not there to match its dialogs' proportions.
DialogUnits fit_texts(const DialogTemplate& dialog, const QFont& font, DialogUnits units);

}  // namespace platform::qt
