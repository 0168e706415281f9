// Win32 keys on a horizontal scroll bar: Qt's scroll bar swaps the arrow directions of a
// horizontal bar, so its key presses are turned into slider actions here instead.
#include "platform/qt/qt_scroll_keys.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QScrollBar>

namespace platform::qt {

namespace {

class ScrollKeys : public QObject {
 public:
  explicit ScrollKeys(QScrollBar* bar) : QObject(bar), bar_(bar) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != bar_ || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto action = action_for(static_cast<QKeyEvent*>(event)->key());
    if (action == QAbstractSlider::SliderNoAction) return QObject::eventFilter(watched, event);
    bar_->triggerAction(action);
    return true;
  }

 private:
  static QAbstractSlider::SliderAction action_for(int key) {
    switch (key) {
      case Qt::Key_Left:
      case Qt::Key_Up: return QAbstractSlider::SliderSingleStepSub;
      case Qt::Key_Right:
      case Qt::Key_Down: return QAbstractSlider::SliderSingleStepAdd;
      case Qt::Key_PageUp: return QAbstractSlider::SliderPageStepSub;
      case Qt::Key_PageDown: return QAbstractSlider::SliderPageStepAdd;
      case Qt::Key_Home: return QAbstractSlider::SliderToMinimum;
      case Qt::Key_End: return QAbstractSlider::SliderToMaximum;
      default: return QAbstractSlider::SliderNoAction;
    }
  }

  QScrollBar* bar_;
};

}  // namespace

void use_win32_scroll_keys(QScrollBar* bar) { bar->installEventFilter(new ScrollKeys(bar)); }

}  // namespace platform::qt
