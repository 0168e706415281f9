// The program's resources, held once for every backend: dialog templates, the glyph
// sheet bitmaps and the icon.
#pragma once

#include <cstdint>
#include <span>

namespace res {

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
  std::span<const char* const> list_items;  // the drop-down list's initial entries, in order
  std::span<const DialogInitEntry> init_entries = {};  // sent by CDialog::OnInitDialog, in order
};

// A control of a template by id; nullptr when it has none (ids of -1 are not looked up).
const ControlTemplate* find_control(const DialogTemplate& dialog, int id);

// Template ids.
inline constexpr int kSaverWindow = 101;
inline constexpr int kSettingsDialog = 112;
inline constexpr int kPreviewWindow = 113;
// Glyph sheet ids.
inline constexpr int kSmallSheet = 125;
inline constexpr int kLargeSheet = 128;

const DialogTemplate* find_dialog(int id);
// A bitmap resource as stored: info header, palette, pixels. Empty when there is none.
std::span<const std::uint8_t> bitmap_resource(int id);

}  // namespace res
