// The DLGTEMPLATE layout: header, menu, class, title, font; then per control, aligned to
// four bytes: header, class atom, text, creation data size.
#include "platform/win32/dialog_template.h"

#include <string_view>

#include "platform/win32_codes.h"

namespace platform::win32 {
namespace {

class Words {
 public:
  void word(std::uint16_t w) { words_.push_back(w); }
  void dword(std::uint32_t d) {
    word(static_cast<std::uint16_t>(d & 0xFFFFu));
    word(static_cast<std::uint16_t>(d >> 16));
  }
  void coord(int v) { word(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))); }
  // Template texts are plain ASCII; each byte widens to one UTF-16 unit.
  void text(const char* s) {
    for (const char c : std::string_view(s ? s : "")) word(static_cast<std::uint16_t>(static_cast<unsigned char>(c)));
    word(0);
  }
  void align_dword() {
    if (words_.size() % 2 != 0) word(0);
  }
  std::vector<std::uint16_t> take() { return std::move(words_); }

 private:
  std::vector<std::uint16_t> words_;
};

}  // namespace

std::uint16_t control_class(ControlKind kind) {
  switch (kind) {
    case ControlKind::edittext: return kEditClass;
    case ControlKind::scrollbar: return kScrollBarClass;
    case ControlKind::combobox: return kComboBoxClass;
    case ControlKind::autocheckbox:
    case ControlKind::pushbutton:
    case ControlKind::defpushbutton: return kButtonClass;
    case ControlKind::ltext:
    case ControlKind::picture: return kStaticClass;
  }
  return kStaticClass;
}

std::uint32_t dialog_ex_style(const DialogTemplate& dialog) {
  return (dialog.style & DS_SYSMODAL) ? WS_EX_TOPMOST : 0u;
}

std::vector<std::uint16_t> build_dialog_template(const DialogTemplate& dialog) {
  Words out;
  const bool font = (dialog.style & DS_SETFONT) != 0;
  out.dword(dialog.style);
  out.dword(dialog_ex_style(dialog));
  out.word(static_cast<std::uint16_t>(dialog.controls.size()));
  out.coord(dialog.x);
  out.coord(dialog.y);
  out.coord(dialog.w);
  out.coord(dialog.h);
  out.word(0);  // no menu
  out.word(0);  // the system's dialog class
  out.text(dialog.caption);
  if (font) {
    out.word(static_cast<std::uint16_t>(dialog.font_points));
    out.text(dialog.font_face ? dialog.font_face : "MS Sans Serif");
  }
  for (const ControlTemplate& control : dialog.controls) {
    out.align_dword();
    out.dword(control.style);
    out.dword(control.ex_style);
    out.coord(control.x);
    out.coord(control.y);
    out.coord(control.w);
    out.coord(control.h);
    out.word(static_cast<std::uint16_t>(control.id));  // -1 is 0xFFFF, the "no id" of static texts
    out.word(0xFFFF);
    out.word(control_class(control.kind));
    out.text(control.text);
    out.word(0);  // no creation data
  }
  return out.take();
}

}  // namespace platform::win32
