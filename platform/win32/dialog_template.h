// In-memory dialog templates (the DLGTEMPLATE / DLGITEMTEMPLATE layout) built from the
// program's template table, for CreateDialogIndirectParam. No <windows.h> here, so the
// layout can be checked on any platform.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/templates.h"

namespace platform::win32 {

// Class atoms of the standard controls, as a template names them.
inline constexpr std::uint16_t kButtonClass = 0x0080;
inline constexpr std::uint16_t kEditClass = 0x0081;
inline constexpr std::uint16_t kStaticClass = 0x0082;
inline constexpr std::uint16_t kScrollBarClass = 0x0084;
inline constexpr std::uint16_t kComboBoxClass = 0x0085;

// The native class of each kind of control. The table's styles are complete window styles
// (kind bits included) and are used as they are.
std::uint16_t control_class(ControlKind kind);

// The extended style of the dialog window: a system-modal dialog stays above other windows.
std::uint32_t dialog_ex_style(const DialogTemplate& dialog);

// The whole template as 16-bit words; the first word is DWORD-aligned when the vector's
// storage is, and every item starts on a DWORD boundary relative to it.
std::vector<std::uint16_t> build_dialog_template(const DialogTemplate& dialog);

}  // namespace platform::win32
