// The widget of one window: presents its Surface and turns native input into messages.
#pragma once

#include <QtWidgets/QWidget>
#include <functional>

#include "platform/surface.h"
#include "platform/backend.h"

namespace platform::qt {

class SurfaceWidget : public QWidget {
 public:
  using Sink = std::function<void(const Message&)>;

  SurfaceWidget(WindowId* id, platform::Surface* surface, Sink sink, QWidget* parent, Qt::WindowFlags flags,
                bool native = true);

  // A picture control: a click reports itself to the dialog as BN_CLICKED.
  void report_clicks(WindowId dialog, int control_id);

  // Watches the native window for exposure; call once it exists.
  void watch_native_window();

  // From now on the window's pixels are put on screen by `put` (exposed rectangles included),
  // not painted through Qt.
  void present_directly(std::function<void(const QRect&)> put);

  // A one-pixel sunken edge around the Surface (a control's static edge).
  void set_sunken_edge(bool on) { edge_ = on ? 1 : 0; }
  int edge() const { return edge_; }

 protected:
  QPaintEngine* paintEngine() const override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void post_pointer(QMouseEvent* event, std::uint32_t message);

  WindowId* id_;  // the record's id, known only once the native window exists
  int edge_ = 0;
  bool opaque_copy_ = false;  // off X: see paintEvent
  WindowId click_dialog_ = 0;
  int click_control_ = 0;
  platform::Surface* surface_;
  Sink sink_;
  std::function<void(const QRect&)> put_;
};

}  // namespace platform::qt
