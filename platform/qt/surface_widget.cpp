// Presenting a window's Surface and reporting its input as Win32 messages.
#include "platform/qt/surface_widget.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWindow>

#include "platform/qt/input_translation.h"
#include "platform/win32_codes.h"

namespace platform::qt {

namespace {
PointerState pointer_state(QMouseEvent* e) {
  PointerState s;
  const QPoint p = e->position().toPoint();
  s.x = p.x();
  s.y = p.y();
  s.left = e->buttons() & Qt::LeftButton;
  s.right = e->buttons() & Qt::RightButton;
  s.middle = e->buttons() & Qt::MiddleButton;
  s.shift = e->modifiers() & Qt::ShiftModifier;
  s.control = e->modifiers() & Qt::ControlModifier;
  return s;
}

Button button_of(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return Button::left;
    case Qt::RightButton: return Button::right;
    case Qt::MiddleButton: return Button::middle;
    default: return Button::other;
  }
}
}  // namespace

SurfaceWidget::SurfaceWidget(WindowId* id, platform::Surface* surface, Sink sink, QWidget* parent,
                             Qt::WindowFlags flags, bool native)
    : QWidget(parent, flags), id_(id), surface_(surface), sink_(std::move(sink)) {
  // Every pixel comes from the Surface: no background erase, no double clearing.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  opaque_copy_ = QGuiApplication::platformName() != QLatin1String("xcb");
  if (native) {
    setAttribute(Qt::WA_NativeWindow);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
  }
}

void SurfaceWidget::report_clicks(WindowId dialog, int control_id) {
  click_dialog_ = dialog;
  click_control_ = control_id;
}

void SurfaceWidget::watch_native_window() {
  if (QWindow* w = windowHandle()) w->installEventFilter(this);
}

void SurfaceWidget::present_directly(std::function<void(const QRect&)> put) {
  put_ = std::move(put);
  // Qt neither paints this window nor keeps a backing store for it.
  setAttribute(Qt::WA_PaintOnScreen);
}

QPaintEngine* SurfaceWidget::paintEngine() const { return put_ ? nullptr : QWidget::paintEngine(); }

void SurfaceWidget::paintEvent(QPaintEvent* event) {
  if (put_) {
    for (const QRect& exposed : event->region()) put_(exposed);
    return;
  }
  QPainter painter(this);
  if (edge_) {
    // Sunken: dark above and to the left, light below and to the right.
    const int right = width() - 1, bottom = height() - 1;
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, 0, 0, bottom);
    painter.setPen(QColor(0xFF, 0xFF, 0xFF));
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, 0, right, bottom);
    painter.translate(edge_, edge_);
  }
  const int w = surface_->width(), h = surface_->height();
  // The image shares the Surface's pixels; 0x00RRGGBB is what Format_RGB32 stores.
  const QImage image(reinterpret_cast<const uchar*>(surface_->data()), w, h, static_cast<qsizetype>(w) * 4,
                     QImage::Format_RGB32);
  const QRect inside(0, 0, w, h);
  for (const QRect& exposed : event->region()) {
    const QRect r = exposed.translated(-edge_, -edge_);
    const QRect part = r & inside;
    // Format_RGB32 takes the top byte for 0xFF; ours is 0. An X server ignores it, a Wayland
    // compositor would read it as transparent: there, the part goes out with its alpha set.
    if (!part.isEmpty() && opaque_copy_)
      painter.drawImage(part.topLeft(), image.copy(part).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    else if (!part.isEmpty()) painter.drawImage(part.topLeft(), image, part);
    // Beyond the Surface (while a resize is under way) there is nothing to show yet.
    const QRegion rest = QRegion(r) - QRegion(inside);
    for (const QRect& outside : rest) painter.fillRect(outside, Qt::black);
  }
}

void SurfaceWidget::keyPressEvent(QKeyEvent* event) {
  sink_(key_event(*id_, event->key(), true, event->modifiers() & Qt::AltModifier));
}

void SurfaceWidget::keyReleaseEvent(QKeyEvent* event) {
  sink_(key_event(*id_, event->key(), false, event->modifiers() & Qt::AltModifier));
}

void SurfaceWidget::post_pointer(QMouseEvent* event, std::uint32_t message) {
  if (message != 0) sink_(pointer_event(*id_, message, pointer_state(event)));
}

void SurfaceWidget::mousePressEvent(QMouseEvent* event) {
  if (click_dialog_ != 0) {
    // STN_CLICKED has BN_CLICKED's value: the dialog hears it as a button click.
    if (event->button() == Qt::LeftButton)
      sink_(Message{click_dialog_, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(click_control_), BN_CLICKED),
                    static_cast<std::intptr_t>(*id_)});
    return;
  }
  post_pointer(event, button_message(button_of(event->button()), true));
}

void SurfaceWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (click_dialog_ != 0) return;
  post_pointer(event, button_message(button_of(event->button()), false));
}

void SurfaceWidget::mouseMoveEvent(QMouseEvent* event) {
  if (click_dialog_ == 0) post_pointer(event, WM_MOUSEMOVE);
}

void SurfaceWidget::wheelEvent(QWheelEvent* event) {
  PointerState s;
  const QPoint p = event->position().toPoint();
  s.x = p.x();
  s.y = p.y();
  sink_(wheel_event(*id_, event->angleDelta().y(), s));
}

void SurfaceWidget::moveEvent(QMoveEvent* event) {
  PointerState at;
  at.x = event->pos().x();
  at.y = event->pos().y();
  sink_(Message{*id_, WM_MOVE, 0, pointer_lparam(at)});
}

void SurfaceWidget::closeEvent(QCloseEvent* event) {
  // The window manager's close box: the program decides what it means (a dialog's Cancel,
  // unless that is disabled); the window stays until the program destroys it.
  event->ignore();
  sink_(Message{*id_, WM_CLOSE, 0, 0});
}

bool SurfaceWidget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
    sink_(Message{*id_, WM_PAINT, 0, 0});
  return QWidget::eventFilter(watched, event);
}

}  // namespace platform::qt
