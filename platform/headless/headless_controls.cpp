// Dialog controls of the memory backend: state records that behave as the platform's
// controls do, the user's actions on them, and the scripted colour chooser.
#include <algorithm>
#include <cctype>

#include "platform/dialog_units.h"
#include "platform/headless/headless_backend.h"
#include "platform/win32_codes.h"

namespace platform {

namespace {
using Kind = ControlKind;

// A digit of the 8-point dialog font is as wide as its average character.
constexpr int kDigitWidth = DialogUnits{}.base_x;

// Pictures are left out on purpose: user_click accepts them by a separate test, and the space bar
// must not click them.
bool is_button(Kind k) { return k == Kind::pushbutton || k == Kind::defpushbutton || k == Kind::autocheckbox; }

// The scroll code a key gives on a focused scroll bar; -1 for keys it does not take.
int scroll_code_for_key(int vk) {
  // The horizontal names serve both arrow pairs, because post_scroll reports each movement as
  // WM_HSCROLL.
  switch (vk) {
    case VK_LEFT:
    case VK_UP: return SB_LINELEFT;
    case VK_RIGHT:
    case VK_DOWN: return SB_LINERIGHT;
    case VK_PRIOR: return SB_PAGELEFT;
    case VK_NEXT: return SB_PAGERIGHT;
    case VK_HOME: return SB_LEFT;
    case VK_END: return SB_RIGHT;
    default: return -1;
  }
}
}  // namespace

// Each control becomes a window of its own in windows_, tied to the dialog by its parent id;
// dialog_item later finds it through that link. The dialog's rect must be set beforehand, since
// the controls are placed from it.
void HeadlessBackend::create_controls(Window& dialog, const DialogTemplate& dialog_template) {
  for (const ControlTemplate& t : dialog_template.controls) {
    auto w = std::make_unique<Window>();
    w->id = next_control_++;
    w->template_id = 0;
    w->parent = dialog.id;
    w->top_level = false;
    w->visible = (t.style & WS_VISIBLE) != 0;
    w->enabled = (t.style & WS_DISABLED) == 0;
    // A template may have no text, and building a std::string from a null pointer is undefined.
    w->title = t.text ? t.text : "";
    w->border = t.ex_style != 0 ? 1 : 0;  // the static edge of the swatches
    Window::Control control;
    control.id = t.id;
    control.kind = t.kind;
    control.style = t.style;
    control.ex_style = t.ex_style;
    w->control = control;
    const WindowId id = w->id;
    place(*w, in_parent(DialogUnits{}.rect(t.x, t.y, t.w, t.h), dialog.rect));
    windows_[id] = std::move(w);
  }
}

// Matches direct children of the dialog that are still alive; 0 means there is no such control.
WindowId HeadlessBackend::dialog_item(WindowId dialog, int id) {
  for (const auto& [wid, w] : windows_)
    if (w->alive && w->parent == dialog && w->control && w->control->id == id) return wid;
  return 0;
}

int HeadlessBackend::control_id(WindowId id) {
  Window* w = window(id);
  return w && w->control ? w->control->id : 0;
}

WindowId HeadlessBackend::parent_window(WindowId id) {
  Window* w = window(id);
  return w && w->alive ? w->parent : 0;
}

std::string HeadlessBackend::window_text(WindowId id) {
  Window* w = window(id);
  return w && w->alive ? w->title : std::string();
}

bool HeadlessBackend::is_enabled(WindowId id) {
  Window* w = window(id);
  return w && w->alive && w->enabled;
}

void HeadlessBackend::enable_window(WindowId id, bool enabled) {
  Window* w = window(id);
  if (!w || !w->alive) return;
  w->enabled = enabled;
  // The focus drops to none rather than moving to a neighbour, and enabling the window again does
  // not bring it back.
  if (!enabled && focus_ == id) focus_ = 0;  // a disabled window cannot keep the keyboard
}

WindowId HeadlessBackend::set_focus(WindowId id) {
  const WindowId previous = focus();
  // 0 clears the focus on purpose, while an id that is no window leaves it as it was. The caller
  // gets the earlier focus either way.
  if (id == 0 || is_window(id)) focus_ = id;
  return previous;
}

void HeadlessBackend::set_foreground(WindowId id) {
  if (!is_window(id)) return;
  foreground_ = id;
  bring_to_top(id);
}

// The gate for the program's own calls on scroll bars, check boxes and lists: a dead window or the
// wrong kind gives null, which the callers turn into 0, -1 or false. Unlike usable_control it
// accepts hidden and disabled controls, so a dialog can be filled in before it is shown.
HeadlessBackend::Window::Control* HeadlessBackend::control_of(WindowId id, ControlKind kind) {
  Window* w = window(id);
  if (!w || !w->alive || !w->control || w->control->kind != kind) return nullptr;
  return &*w->control;
}

void HeadlessBackend::set_scroll_range(WindowId bar, int min, int max) {
  Window::Control* c = control_of(bar, Kind::scrollbar);
  if (!c) return;
  c->range_min = min;
  // A maximum below the minimum is raised to it, because std::clamp is undefined for a reversed
  // range. Asking for 10 to 5 gives 10 to 10.
  c->range_max = std::max(min, max);
  // A narrower range pulls the thumb along: position 80 under a new range of 0 to 50 becomes 50.
  c->position = std::clamp(c->position, c->range_min, c->range_max);
}

bool HeadlessBackend::scroll_range(WindowId bar, int& min, int& max) {
  Window::Control* c = control_of(bar, Kind::scrollbar);
  if (!c) return false;
  min = c->range_min;
  max = c->range_max;
  return true;
}

int HeadlessBackend::set_scroll_pos(WindowId bar, int pos) {
  Window::Control* c = control_of(bar, Kind::scrollbar);
  if (!c) return 0;
  const int previous = c->position;
  // With a range of 0 to 100, a request for 120 stores 100. No message is posted, so a scroll
  // handler can call this without setting itself off again.
  c->position = std::clamp(pos, c->range_min, c->range_max);
  return previous;
}

int HeadlessBackend::scroll_pos(WindowId bar) {
  Window::Control* c = control_of(bar, Kind::scrollbar);
  return c ? c->position : 0;
}

void HeadlessBackend::set_check(WindowId button, int state) {
  // Any nonzero state is stored as 1. The program's own change posts no BN_CLICKED; user_click
  // does.
  if (Window::Control* c = control_of(button, Kind::autocheckbox)) c->check = state != 0 ? 1 : 0;
}

int HeadlessBackend::check_state(WindowId button) {
  Window::Control* c = control_of(button, Kind::autocheckbox);
  return c ? c->check : 0;
}

int HeadlessBackend::add_list_item(WindowId list, const std::string& text) {
  Window::Control* c = control_of(list, Kind::combobox);
  if (!c) return -1;
  c->items.push_back(text);  // an unsorted list keeps the order of adding
  return static_cast<int>(c->items.size()) - 1;
}

int HeadlessBackend::list_count(WindowId list) {
  Window::Control* c = control_of(list, Kind::combobox);
  return c ? static_cast<int>(c->items.size()) : 0;
}

std::string HeadlessBackend::list_item(WindowId list, int index) {
  Window::Control* c = control_of(list, Kind::combobox);
  // A bad index gives the same empty string as an item with empty text, so callers should check
  // against list_count.
  if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return {};
  return c->items[static_cast<std::size_t>(index)];
}

// Silent, unlike user_select: no CBN_SELCHANGE follows. A result of -1 means either a cleared
// selection or a window that is not a combo box.
int HeadlessBackend::set_list_selection(WindowId list, int index) {
  Window::Control* c = control_of(list, Kind::combobox);
  if (!c) return -1;
  // An index outside the list clears the selection, as the platform's list does.
  c->selection = index >= 0 && index < static_cast<int>(c->items.size()) ? index : -1;
  return c->selection;
}

int HeadlessBackend::list_selection(WindowId list) {
  Window::Control* c = control_of(list, Kind::combobox);
  return c ? c->selection : -1;
}

void HeadlessBackend::begin_paint(WindowId w) { ++paints_[w]; }

int HeadlessBackend::paints(WindowId w) const {
  // Looks the window up without operator[], which would insert an entry and is not allowed in a
  // const method.
  auto it = paints_.find(w);
  return it == paints_.end() ? 0 : it->second;
}

bool HeadlessBackend::choose_color(ColorChoice& choice, std::uint32_t& chosen) {
  // Recorded before the answer is applied, so the log holds the custom colours as the caller
  // passed them, and cancelled requests too.
  color_requests_.push_back(choice);
  // A script that has run out of answers counts as the user cancelling.
  if (color_answers_.empty()) return false;
  const ColorAnswer answer = color_answers_.front();
  color_answers_.pop_front();
  // Custom colours come back even when the user then cancels; chosen stays untouched in that case.
  if (answer.define) choice.custom = *answer.define;
  if (!answer.chosen) return false;
  chosen = *answer.chosen;
  return true;
}

// ---- the user's actions ----

HeadlessBackend::Window* HeadlessBackend::usable_control(WindowId id) {
  Window* w = window(id);
  // The user can act only on a control that is on screen and enabled. The null test has to come
  // first, as the later ones read the window.
  if (!w || !w->control || !visible_on_screen(*w) || !w->enabled) return nullptr;
  return w;
}

void HeadlessBackend::notify(const Window& control, unsigned code) {
  // The low word carries the control's id and the high word the code: id 5 with CBN_SELCHANGE (1)
  // gives 0x00010005. The message is queued, so callers change the control's state first and the
  // handler finds the new state.
  post_message(Message{control.parent, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(control.control->id), code),
                       static_cast<std::intptr_t>(control.id)});
}

bool HeadlessBackend::user_click(WindowId id) {
  Window* w = usable_control(id);
  if (!w) return false;
  Window::Control& c = *w->control;
  if (c.kind == Kind::picture && !(c.style & SS_NOTIFY)) return false;
  if (!is_button(c.kind) && c.kind != Kind::picture) return false;
  // The box flips before the notification is posted, so a handler that asks check_state sees the
  // new value.
  if (c.kind == Kind::autocheckbox) c.check = c.check ? 0 : 1;
  notify(*w, BN_CLICKED);
  return true;
}

bool HeadlessBackend::user_select(WindowId id, int index) {
  Window* w = usable_control(id);
  if (!w || w->control->kind != Kind::combobox) return false;
  if (index < 0 || index >= static_cast<int>(w->control->items.size())) return false;
  // Picking the item already selected still notifies, whereas the arrow keys in control_input stay
  // silent when nothing changes.
  w->control->selection = index;
  notify(*w, CBN_SELCHANGE);
  return true;
}

int HeadlessBackend::edit_capacity(const Window& edit) {
  // A box narrower than its margins holds no characters, and room for part of a digit does not
  // count.
  return std::max(edit.rect.width() - kEditMargins, 0) / kDigitWidth;
}

bool HeadlessBackend::type_char(Window& edit, char ch) {
  const Window::Control& c = *edit.control;
  if (c.style & ES_READONLY) return false;
  // Backspace is handled ahead of the digit and width tests, so it also works in a number box and
  // in a full one.
  if (ch == '\b') {
    if (edit.title.empty()) return false;
    edit.title.pop_back();
  } else {
    // std::isdigit is undefined for negative values, which a plain char can hold; hence the cast.
    if ((c.style & ES_NUMBER) && !std::isdigit(static_cast<unsigned char>(ch))) return false;
    // Without automatic scrolling the text grows only as far as the box is wide.
    if (static_cast<int>(edit.title.size()) >= edit_capacity(edit)) return false;
    edit.title.push_back(ch);
  }
  notify(edit, EN_CHANGE);
  return true;
}

bool HeadlessBackend::user_type(WindowId id, const std::string& chars) {
  Window* w = usable_control(id);
  if (!w || w->control->kind != Kind::edittext || (w->control->style & ES_READONLY)) return false;
  // Refused characters are skipped and the rest still typed: "1a2" in an empty number box with
  // room leaves "12" and posts two EN_CHANGE. The result is true even if no character was taken.
  for (char ch : chars) type_char(*w, ch);
  return true;
}

bool HeadlessBackend::post_scroll(WindowId id, unsigned code, int thumb) {
  Window* w = window(id);
  if (!w || !w->alive || !w->control || w->control->kind != Kind::scrollbar) return false;
  // The bar's stored position does not move here; it changes when the program calls
  // set_scroll_pos. The thumb travels in the high 16 bits, so -5 arrives as 0xFFFB and has to be
  // read back as a signed 16-bit value.
  post_message(
      Message{w->parent, WM_HSCROLL, MAKEWPARAM(code, static_cast<unsigned>(thumb)), static_cast<std::intptr_t>(id)});
  return true;
}

bool HeadlessBackend::user_scroll(WindowId id, unsigned code) {
  Window* w = usable_control(id);
  // Codes 0 to 3 are the line and page steps. Thumb codes need a position, which user_drag
  // supplies.
  if (!w || w->control->kind != Kind::scrollbar || code > SB_PAGERIGHT) return false;
  post_scroll(id, code);
  post_scroll(id, SB_ENDSCROLL);
  return true;
}

bool HeadlessBackend::user_drag(WindowId id, const std::vector<int>& positions) {
  Window* w = usable_control(id);
  if (!w || w->control->kind != Kind::scrollbar || positions.empty()) return false;
  const Window::Control& c = *w->control;
  // The thumb cannot be dragged outside the track.
  auto on_track = [&c](int p) { return std::clamp(p, c.range_min, c.range_max); };
  // On a track of 0 to 100, dragging through 40 and 130 posts tracking at 40 and 100, then the
  // final position 100 and the end of scrolling.
  for (int p : positions) post_scroll(id, SB_THUMBTRACK, on_track(p));
  post_scroll(id, SB_THUMBPOSITION, on_track(positions.back()));
  post_scroll(id, SB_ENDSCROLL);
  return true;
}

void HeadlessBackend::press_key(int virtual_key) {
  // Read once for both messages, so the release goes to the window that got the press even if its
  // handler moves the focus.
  const WindowId target = focus();
  post_message(Message{target, WM_KEYDOWN, static_cast<std::uintptr_t>(virtual_key), 0});
  post_message(Message{target, WM_KEYUP, static_cast<std::uintptr_t>(virtual_key), 0});
}

void HeadlessBackend::control_input(WindowId id, const Message& m) {
  Window* w = usable_control(id);
  if (!w) return;
  Window::Control& c = *w->control;
  const int vk = static_cast<int>(m.wparam);
  switch (c.kind) {
    case Kind::scrollbar: {
      const int code = scroll_code_for_key(vk);
      if (code < 0) return;
      // Posted directly because user_scroll refuses the codes of Home and End. The scrolling ends
      // on release, so a held key can repeat its step before one SB_ENDSCROLL.
      if (m.message == WM_KEYDOWN) post_scroll(id, static_cast<unsigned>(code), 0);
      else if (m.message == WM_KEYUP) post_scroll(id, SB_ENDSCROLL);
      return;
    }
    case Kind::combobox: {
      if (m.message != WM_KEYDOWN || c.items.empty()) return;
      const int last = static_cast<int>(c.items.size()) - 1;
      int next = c.selection;
      // With nothing selected (-1), both up and down land on item 0: up gives max(-2, 0) and down
      // gives min(0, last).
      if (vk == VK_UP || vk == VK_LEFT) next = std::max(c.selection - 1, 0);
      else if (vk == VK_DOWN || vk == VK_RIGHT) next = std::min(c.selection + 1, last);
      else if (vk == VK_HOME) next = 0;
      else if (vk == VK_END) next = last;
      // Covers other keys as well as an arrow pressed at either end of the list; neither counts as
      // a new selection.
      if (next == c.selection) return;
      c.selection = next;
      notify(*w, CBN_SELCHANGE);
      return;
    }
    case Kind::edittext:
      // Text enters through WM_CHAR alone; key presses and releases do nothing in an edit box.
      if (m.message == WM_CHAR) type_char(*w, static_cast<char>(m.wparam));
      return;
    default:
      // A button or check box is clicked when the space bar is released on it.
      if (is_button(c.kind) && m.message == WM_KEYUP && vk == VK_SPACE) user_click(id);
      return;
  }
}

}  // namespace platform
