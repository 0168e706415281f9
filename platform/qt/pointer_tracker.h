// The pointer's last known position from the pointer events Qt delivers (platform/x11/last_pointer.h).
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPoint>

#include <cstdint>
#include <functional>

#include "platform/x11/last_pointer.h"

namespace platform::qt {

class PointerTracker : public QObject {
 public:
  using Clock = std::function<std::uint32_t()>;
  explicit PointerTracker(Clock clock) : clock_(std::move(clock)) {}

  // The position; `query` asks the server when the last known one is not fresh.
  QPoint position(const std::function<QPoint()>& query);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Clock clock_;
  x11::LastPointer last_;
};

}  // namespace platform::qt
