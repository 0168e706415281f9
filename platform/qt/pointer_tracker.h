// The pointer's last known position, taken from the pointer events Qt delivers, so that
// asking for it every pass of the run loop costs no round trip to the X server. Only when
// no event has come for a while (the pointer still, or over a window not ours) is the
// server asked again.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPoint>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform::qt {

// When the last known position must be asked for anew.
class LastPointer {
 public:
  static constexpr std::uint32_t kRefreshMs = 250;

  void seen(QPoint at, std::uint32_t now) {
    at_ = at;
    since_ = now;
  }
  // The known position, or nullopt when it is missing or older than kRefreshMs (tick wrap safe).
  std::optional<QPoint> fresh(std::uint32_t now) const {
    if (!at_ || now - since_ > kRefreshMs) return std::nullopt;
    return at_;
  }

 private:
  std::optional<QPoint> at_;
  std::uint32_t since_ = 0;
};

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
  LastPointer last_;
};

}  // namespace platform::qt
