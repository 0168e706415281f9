// Following the pointer through the events of every window of the application.
#include "platform/qt/pointer_tracker.h"

#include <QtGui/QEnterEvent>
#include <QtGui/QMouseEvent>

namespace platform::qt {

QPoint PointerTracker::position(const std::function<QPoint()>& query) {
  const std::uint32_t now = clock_();
  if (const auto known = last_.fresh(now)) return QPoint(known->x, known->y);
  const QPoint asked = query();
  last_.seen({asked.x(), asked.y()}, now);
  return asked;
}

bool PointerTracker::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Enter:
      // Not every enter event carries a position.
      if (const auto* e = dynamic_cast<const QSinglePointEvent*>(event)) {
        const QPoint at = e->globalPosition().toPoint();
        last_.seen({at.x(), at.y()}, clock_());
      }
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace platform::qt
