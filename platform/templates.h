// Dialog and control templates as a window request carries them: ids, kinds, texts,
// rectangles in dialog units and Win32 styles. The framework names these its resource
// types (fw::DialogTemplate, ...); they stand here because the backend interface carries
// them, and every backend makes its windows and controls from them.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

enum class ControlKind { ltext, edittext, scrollbar, autocheckbox, combobox, pushbutton, defpushbutton, picture };

struct ControlTemplate {
  int id;
  ControlKind kind;
  const char* text;
  int x, y, w, h;  // dialog units
  std::uint32_t style;
  std::uint32_t ex_style;
};

// One entry of a dialog's initialisation data: a message sent to a control when the dialog
// is made (the grid list's entries), carrying a zero-terminated string. The message is stored
// in the resource's own code, which the framework translates when it runs the entries.
inline constexpr std::uint32_t kInitAddString = 0x0403;  // a combo box's add-string in this data

struct DialogInitEntry {
  int control_id;
  std::uint32_t message;
  const char* text;
};

struct DialogTemplate {
  int id;
  std::uint32_t style;
  int x, y, w, h;  // dialog units
  const char* caption;
  int font_points;
  const char* font_face;
  std::span<const ControlTemplate> controls;
  std::span<const DialogInitEntry> init_entries = {};  // sent by CDialog::OnInitDialog, in order
};

// A dialog is a window whose controls the user works: one of them is a tab stop. The rain
// windows show their content, with a static text at most.
bool is_dialog(const DialogTemplate& t);

}  // namespace platform
