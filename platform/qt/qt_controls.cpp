// The controls of a dialog as Qt widgets, placed from the template in dialog units. The
// widgets handle the user's input themselves and report it as the Win32 notifications the
// program expects; changes the program makes report nothing, as on Win32.
#include <QtGui/QImage>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtGui/QPalette>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

#include <algorithm>

#include "platform/colorref.h"
#include "platform/dialog_units.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_scroll_keys.h"
#include "platform/qt/surface_widget.h"
#include "platform/win32_codes.h"

namespace platform::qt {

namespace {
using Kind = ControlKind;

// QColor::rgb() gives 0xAARRGGBB; the mask drops the alpha, so an opaque orange (255, 128, 0)
// becomes 0x00FF8000.
std::uint32_t to_pixel(const QColor& c) { return static_cast<std::uint32_t>(c.rgb()) & 0xFFFFFFu; }
QColor from_colorref(std::uint32_t c) { return QColor(QRgb{platform::colorref_to_pixel(c)}); }
std::uint32_t to_colorref(const QColor& c) { return platform::pixel_to_colorref(to_pixel(c)); }

// Actions without a Win32 counterpart fall to SB_ENDSCROLL, which the caller in make_scroll_bar
// takes as nothing to report.
unsigned scroll_code(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return SB_LINELEFT;
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINERIGHT;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGELEFT;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGERIGHT;
    case QAbstractSlider::SliderToMinimum: return SB_LEFT;
    case QAbstractSlider::SliderToMaximum: return SB_RIGHT;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    default: return SB_ENDSCROLL;
  }
}
}  // namespace

// Needs a record with `control` set. The message is queued, so the program reacts on a later pass
// and not inside Qt's signal. The control's id goes in the low word and the code in the high word:
// CBN_SELCHANGE (1) from control 1001 (0x3E9) gives 0x000103E9.
void QtBackend::notify(const WindowRecord& control, unsigned code) {
  post_message(Message{control.parent, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(control.control->id), code),
                       static_cast<std::intptr_t>(control.id)});
}

// The position travels in the 16-bit high word beside the code. The message is WM_HSCROLL in each
// case because make_scroll_bar builds horizontal bars only.
void QtBackend::post_scroll(const WindowRecord& bar, unsigned code, int position) {
  post_message(Message{bar.parent, WM_HSCROLL, MAKEWPARAM(code, static_cast<unsigned>(position)),
                       static_cast<std::intptr_t>(bar.id)});
}

QWidget* QtBackend::make_edit(const ControlTemplate& c, WindowRecord* raw, const IRect& rect, QWidget* parent) {
  auto* edit = new QLineEdit(QString::fromUtf8(c.text ? c.text : ""), parent);
  edit->setReadOnly(c.style & ES_READONLY);
  edit->setFrame((c.style & WS_BORDER) != 0);
  edit->setAlignment((c.style & ES_RIGHT) ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
  edit->setTextMargins(0, 0, 0, 0);
  // The pattern also matches the empty string, so the user can clear the field. The edit owns the
  // validator and deletes it with itself.
  if (c.style & ES_NUMBER) edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  // Without ES_AUTOHSCROLL the field holds only what fits, measured in digits: 42 pixels left
  // after the margins and 8-pixel digits give 42 / 8 = 5 characters. The inner maximums keep the
  // width and the divisor above zero, the outer one lets at least one character in.
  if (!(c.style & ES_AUTOHSCROLL)) {
    const int digit = std::max(QFontMetrics(parent->font()).horizontalAdvance(QLatin1Char('0')), 1);
    edit->setMaxLength(std::max(std::max(rect.width() - kEditMargins, 1) / digit, 1));
  }
  if (c.style & ES_READONLY) {
    // A read-only display sits on the dialog's face, as the native one does.
    edit->setFocusPolicy(Qt::NoFocus);
    QPalette shown = edit->palette();
    shown.setColor(QPalette::Base, shown.color(QPalette::Window));
    edit->setPalette(shown);
  }
  // textEdited fires for the user's typing but not for setText(), so set_text() causes no
  // EN_CHANGE. The lambda keeps `raw`, so the record has to outlive the widget.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [this, raw](const QString&) { notify(*raw, EN_CHANGE); });
  return edit;
}

QWidget* QtBackend::make_scroll_bar(WindowRecord* raw, QWidget* parent) {
  auto* bar = new QScrollBar(Qt::Horizontal, parent);
  use_win32_scroll_keys(bar);
  // The bar cannot move until the program gives it a range through set_scroll_range().
  bar->setRange(0, 0);
  bar->setPageStep(1);
  bar->setFocusPolicy(Qt::StrongFocus);
  // Win32 bars do not move by themselves: each action is a request to the program,
  // which answers with the position it sets.
  QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this, raw, bar](int action) {
    // Qt emits actionTriggered after moving the slider position but before making it the value, so
    // the handler can still undo the step.
    const unsigned code = scroll_code(action);
    if (code == SB_ENDSCROLL) return;
    // Only a drag carries a position; for line, page and end steps the program works out the new
    // one itself.
    post_scroll(*raw, code, code == SB_THUMBTRACK ? bar->sliderPosition() : 0);
    if (code != SB_THUMBTRACK) {
      post_scroll(*raw, SB_ENDSCROLL, 0);
      // Puts the slider back where the program last set it. With 10 stored, an arrow click moves
      // the slider to 11, this returns it to 10, and the bar moves only when the program answers
      // with set_scroll_pos(). A drag is left alone so that the thumb follows the pointer.
      bar->setSliderPosition(program_scroll_pos_[raw->id]);
    }
  });
  // A drag ends here: the final position first, then the end of scrolling, the order in which
  // Win32 sends them.
  QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [this, raw, bar] {
    post_scroll(*raw, SB_THUMBPOSITION, bar->sliderPosition());
    post_scroll(*raw, SB_ENDSCROLL, 0);
  });
  program_scroll_pos_[raw->id] = 0;
  return bar;
}

// `raw` must already have its id and surface, since the widgets made here keep pointers to them. A
// new control kind needs a case here, because create_controls() uses the returned widget at once.
QWidget* QtBackend::make_control_widget(const WindowRecord& dialog, const ControlTemplate& c, WindowRecord* raw,
                                        const IRect& rect) {
  const QString text = QString::fromUtf8(c.text ? c.text : "");
  QWidget* parent = dialog.widget;
  switch (c.kind) {
    case Kind::ltext: {
      auto* label = new QLabel(text, parent);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case Kind::edittext: return make_edit(c, raw, rect, parent);
    case Kind::scrollbar: return make_scroll_bar(raw, parent);
    case Kind::autocheckbox: {
      auto* box = new QCheckBox(text, parent);
      // A right-to-left layout puts the box on the right of its text.
      if (c.style & BS_LEFTTEXT) box->setLayoutDirection(Qt::RightToLeft);
      // clicked comes from the user's action and not from setChecked(), so set_check() reports
      // nothing.
      QObject::connect(box, &QAbstractButton::clicked, box, [this, raw](bool) { notify(*raw, BN_CLICKED); });
      return box;
    }
    case Kind::combobox: {
      auto* list = new QComboBox(parent);
      // activated fires only when the user picks an entry, even the one already selected;
      // currentIndexChanged would also report the program's own selections.
      QObject::connect(list, &QComboBox::activated, list, [this, raw](int) { notify(*raw, CBN_SELCHANGE); });
      return list;
    }
    case Kind::pushbutton:
    case Kind::defpushbutton: {
      auto* button = new QPushButton(text, parent);
      // Enter is the framework's to route, to the focused or the default button.
      button->setAutoDefault(false);
      QObject::connect(button, &QAbstractButton::clicked, button, [this, raw](bool) { notify(*raw, BN_CLICKED); });
      return button;
    }
    case Kind::picture: {
      // The widget draws from the record's surface and reads its id through a pointer; both stay
      // owned by the record.
      auto* picture = new SurfaceWidget(
          &raw->id, raw->surface.get(), [this](const Message& m) { post_message(m); }, parent, Qt::Widget, false);
      if (c.style & SS_NOTIFY) picture->report_clicks(dialog.id, c.id);
      // The edge takes one pixel on each side, so a 100 by 60 control keeps a 98 by 58 surface.
      // The same Surface object is resized, which keeps the pointer given to the widget valid.
      if (c.ex_style & WS_EX_STATICEDGE) {
        picture->set_sunken_edge(true);
        raw->surface->resize(std::max(rect.width() - 2, 0), std::max(rect.height() - 2, 0), 0);
      }
      return picture;
    }
  }
  return nullptr;
}

// The dialog's widget, surface and units must be ready before this call. A window not made from a
// template gets no controls.
void QtBackend::create_controls(WindowRecord& dialog) {
  const DialogTemplate* t = dialog.made_from;
  if (!t) return;
  dialog.widget->setFocusPolicy(Qt::NoFocus);  // Tab goes round the controls only, as on Win32
  // Win32 dialogs are drawn in the face colour; the Surface is the dialog's background.
  const std::uint32_t face = to_pixel(dialog.widget->palette().color(QPalette::Window));
  dialog.surface->fill_rect(0, 0, dialog.surface->width(), dialog.surface->height(), face);

  // Widgets are made in template order, which is also Qt's default Tab order. Each record points
  // into the template, so the template must outlive the dialog's records.
  for (const ControlTemplate& c : t->controls) {
    auto r = std::make_unique<WindowRecord>();
    r->id = next_control_id_++;
    r->child = true;
    r->parent = dialog.id;
    r->style = c.style;
    r->control = &c;
    const DialogUnits& du = dialog.units;
    const IRect rect = du.rect(c.x, c.y, c.w, c.h);
    r->surface = std::make_unique<platform::Surface>(rect.width(), rect.height(), 0);
    r->normal_rect = rect;
    r->title = c.text ? c.text : "";
    r->widget = make_control_widget(dialog, c, r.get(), rect);
    // A combo box's height in the template is that of its open list; closed it is one line.
    const int height = c.kind == Kind::combobox ? std::min(rect.height(), du.y(13)) : rect.height();
    r->widget->setGeometry(rect.left, rect.top, rect.width(), height);
    r->widget->setEnabled(!(c.style & WS_DISABLED));
    // Shown only after it has its place. A control made visible while its dialog is hidden appears
    // together with the dialog.
    r->widget->setVisible(c.style & WS_VISIBLE);
    const WindowId id = r->id;
    // Only the owning pointer moves into the map. The record keeps its address, so the pointers
    // held by the widget and its signal handlers stay valid.
    windows_[id] = std::move(r);
  }
}

// Turns the dialog's controls into pixels of its surface and hides the widgets, so that the
// program's drawing can go over them. Pictures stay as widgets because they have surfaces of their
// own.
void QtBackend::flatten_controls(WindowRecord& window) {
  window.drawn_over = true;
  // Made for the first control drawn only: the pointer taken for writing makes the surface
  // forget that it has one colour (a fresh rain window, whose clearing then costs nothing).
  QImage image;
  for (auto& [id, r] : windows_) {
    if (!r->alive || r->parent != window.id || !r->control || r->control->kind == Kind::picture) continue;
    // Asks whether the control would show if the window did, so it also works while the window
    // itself is hidden. A control hidden by the program is not drawn.
    if (r->widget->isVisibleTo(window.widget)) {
      // The image wraps the surface's memory without copying, at 4 bytes a pixel: a 320-pixel row
      // is 1280 bytes. What is rendered into it lands in the surface directly.
      if (image.isNull())
        image =
            QImage(reinterpret_cast<uchar*>(window.surface->data()), window.surface->width(), window.surface->height(),
                   static_cast<qsizetype>(window.surface->width()) * 4, QImage::Format_RGB32);
      // The flags leave out the widget's window background, so the surface's pixels stay behind
      // the control. Its position in the parent is also its position in the surface.
      r->widget->render(&image, r->widget->pos(), QRegion(), QWidget::DrawChildren);
      window.surface->damage_all();
    }
    r->widget->hide();
  }
  present_directly(window);
}

void QtBackend::begin_paint(WindowId id) {
  if (WindowRecord* r = live_record(id)) r->painting = true;
}

void QtBackend::end_paint(WindowId id) {
  if (WindowRecord* r = live_record(id)) r->painting = false;
}

// The guard before the static_casts below: a live control of the given kind has the widget class
// that make_control_widget() chose for that kind. Anything else gives null.
QtBackend::WindowRecord* QtBackend::control_record(WindowId id, int kind) {
  WindowRecord* r = live_record(id);
  return r && r->control && static_cast<int>(r->control->kind) == kind ? r : nullptr;
}

// Searches by ascending window id, so among controls of a dialog that share an id the one created
// first is found. 0 means none.
WindowId QtBackend::dialog_item(WindowId dialog, int id) {
  for (auto& [wid, r] : windows_)
    if (r->alive && r->parent == dialog && r->control && r->control->id == id) return wid;
  return 0;
}

int QtBackend::control_id(WindowId id) {
  WindowRecord* r = live_record(id);
  return r && r->control ? r->control->id : 0;
}

WindowId QtBackend::parent_window(WindowId id) {
  WindowRecord* r = live_record(id);
  return r ? r->parent : 0;
}

// Scroll bars, combo boxes and pictures have no text to show, so for them only the stored title
// changes.
void QtBackend::set_text(WindowRecord& r, const std::string& text) {
  r.title = text;
  const QString q = QString::fromStdString(text);
  if (!r.control) {
    r.widget->setWindowTitle(q);
    return;
  }
  if (auto* label = qobject_cast<QLabel*>(r.widget)) label->setText(q);
  else if (auto* edit = qobject_cast<QLineEdit*>(r.widget)) edit->setText(q);
  else if (auto* button = qobject_cast<QAbstractButton*>(r.widget)) button->setText(q);
}

std::string QtBackend::window_text(WindowId id) {
  WindowRecord* r = live_record(id);
  if (!r) return {};
  // What the user types is not copied into `title`, so an edit is asked for its current text.
  if (auto* edit = qobject_cast<QLineEdit*>(r->widget)) return edit->text().toStdString();
  return r->title;
}

bool QtBackend::is_enabled(WindowId id) {
  if (WindowRecord* r = live_record(id)) return r->widget->isEnabled();
  // A window without a live record, such as another program's, counts as enabled as long as it
  // exists.
  return is_window(id);
}

void QtBackend::enable_window(WindowId id, bool enabled) {
  if (WindowRecord* r = live_record(id)) r->widget->setEnabled(enabled);
}

// Gives 0 when no widget of ours has the focus, or when the focused widget has no record.
WindowId QtBackend::focus() {
  if (!app_ || shutting_down_) return 0;
  QWidget* f = QApplication::focusWidget();
  if (!f) return 0;
  for (auto& [id, r] : windows_)
    if (r->alive && r->widget == f) return id;
  return 0;
}

WindowId QtBackend::set_focus(WindowId id) {
  // Read before the change, and returned even when `id` names no live window.
  const WindowId previous = focus();
  if (WindowRecord* r = live_record(id)) {
    // A top-level window must be activated to get the keyboard; a child only takes the focus
    // within its window.
    if (!r->child) r->widget->activateWindow();
    r->widget->setFocus(Qt::OtherFocusReason);
  }
  return previous;
}

void QtBackend::set_scroll_range(WindowId bar, int min, int max) {
  WindowRecord* r = control_record(bar, static_cast<int>(Kind::scrollbar));
  if (!r) return;
  auto* q = static_cast<QScrollBar*>(r->widget);
  const QSignalBlocker quiet(q);
  // The range comes first because the stored position is then clamped to it: 80 with a new range
  // of 0 to 50 becomes 50. A maximum below the minimum collapses to the minimum, so 5 to 2 becomes
  // 5 to 5, and clamp() gets ordered bounds.
  q->setRange(min, std::max(min, max));
  int& pos = program_scroll_pos_[bar];
  pos = std::clamp(pos, q->minimum(), q->maximum());
  q->setValue(pos);
}

bool QtBackend::scroll_range(WindowId bar, int& min, int& max) {
  WindowRecord* r = control_record(bar, static_cast<int>(Kind::scrollbar));
  if (!r) return false;
  auto* q = static_cast<QScrollBar*>(r->widget);
  min = q->minimum();
  max = q->maximum();
  return true;
}

// Returns the position before the call, as Win32 does, and stores the new one within the range:
// 120 on a bar of 0 to 100 is kept as 100. Signals are blocked so that the program's own move is
// not reported back.
int QtBackend::set_scroll_pos(WindowId bar, int pos) {
  WindowRecord* r = control_record(bar, static_cast<int>(Kind::scrollbar));
  if (!r) return 0;
  auto* q = static_cast<QScrollBar*>(r->widget);
  int& stored = program_scroll_pos_[bar];
  const int previous = stored;
  stored = std::clamp(pos, q->minimum(), q->maximum());
  const QSignalBlocker quiet(q);
  q->setValue(stored);
  if (!q->isSliderDown()) q->setSliderPosition(stored);
  return previous;
}

// The position the program last set, which during a drag can differ from where the thumb is.
int QtBackend::scroll_pos(WindowId bar) {
  if (!control_record(bar, static_cast<int>(Kind::scrollbar))) return 0;
  return program_scroll_pos_[bar];
}

void QtBackend::set_check(WindowId button, int state) {
  if (WindowRecord* r = control_record(button, static_cast<int>(Kind::autocheckbox)))
    static_cast<QCheckBox*>(r->widget)->setChecked(state != 0);
}

int QtBackend::check_state(WindowId button) {
  WindowRecord* r = control_record(button, static_cast<int>(Kind::autocheckbox));
  return r && static_cast<QCheckBox*>(r->widget)->isChecked() ? 1 : 0;
}

int QtBackend::add_list_item(WindowId list, const std::string& text) {
  WindowRecord* r = control_record(list, static_cast<int>(Kind::combobox));
  if (!r) return -1;
  auto* q = static_cast<QComboBox*>(r->widget);
  const QSignalBlocker quiet(q);
  // Qt selects the first entry added to an empty box. Putting back the earlier index, -1 if
  // nothing was selected, undoes that, and the blocked signals hide the brief change.
  const int selection = q->currentIndex();
  q->addItem(QString::fromStdString(text));  // unsorted: the order of adding
  q->setCurrentIndex(selection);             // adding selects nothing
  return q->count() - 1;
}

int QtBackend::list_count(WindowId list) {
  WindowRecord* r = control_record(list, static_cast<int>(Kind::combobox));
  return r ? static_cast<QComboBox*>(r->widget)->count() : 0;
}

std::string QtBackend::list_item(WindowId list, int index) {
  WindowRecord* r = control_record(list, static_cast<int>(Kind::combobox));
  auto* q = r ? static_cast<QComboBox*>(r->widget) : nullptr;
  if (!q || index < 0 || index >= q->count()) return {};
  return q->itemText(index).toStdString();
}

int QtBackend::set_list_selection(WindowId list, int index) {
  WindowRecord* r = control_record(list, static_cast<int>(Kind::combobox));
  if (!r) return -1;
  auto* q = static_cast<QComboBox*>(r->widget);
  const QSignalBlocker quiet(q);
  // An index out of range clears the selection, and the result is then -1.
  q->setCurrentIndex(index >= 0 && index < q->count() ? index : -1);
  return q->currentIndex();
}

int QtBackend::list_selection(WindowId list) {
  WindowRecord* r = control_record(list, static_cast<int>(Kind::combobox));
  return r ? static_cast<QComboBox*>(r->widget)->currentIndex() : -1;
}

bool QtBackend::choose_color(ColorChoice& choice, std::uint32_t& chosen) {
  if (!app_ || shutting_down_) return false;
  // Qt keeps its custom colours for the whole process, so the caller's 16 are loaded before the
  // dialog opens.
  for (int i = 0; i < 16; ++i)
    QColorDialog::setCustomColor(i, from_colorref(choice.custom[static_cast<std::size_t>(i)]));
  QWidget* owner = nullptr;
  // The dialog belongs to the owner's top-level window, even when the owner given is a control.
  // Without a live owner it has no parent.
  if (WindowRecord* r = live_record(choice.owner)) owner = r->widget->window();
  QColorDialog dialog(owner);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  dialog.setCurrentColor(choice.initial_given ? from_colorref(choice.initial) : QColor(0, 0, 0));
  const int result = run_modal(dialog);
  // Copied back before the result is checked, so custom colours the user defined survive a cancel.
  // `chosen` is written only on acceptance.
  for (int i = 0; i < 16; ++i) choice.custom[static_cast<std::size_t>(i)] = to_colorref(QColorDialog::customColor(i));
  if (result != QDialog::Accepted) return false;
  chosen = to_colorref(dialog.selectedColor());
  return true;
}

}  // namespace platform::qt
