// A plain QWidget: the window manager decorates it, and closing it deletes it, which
// destroys the rain's window inside and so ends the run.
#include "platform/qt/host_window.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace platform::qt {

WindowId make_host_window(int width, int height, const std::string& title) {
  if (!qApp) return 0;
  auto* host = new QWidget(nullptr, Qt::Window);
  host->setAttribute(Qt::WA_DeleteOnClose);
  host->setAttribute(Qt::WA_NativeWindow);
  host->setWindowTitle(QString::fromStdString(title));
  QPalette black = host->palette();
  black.setColor(QPalette::Window, Qt::black);
  host->setPalette(black);
  host->setAutoFillBackground(true);
  host->resize(width, height);
  host->show();
  const auto id = static_cast<WindowId>(host->winId());
  // The window must exist on the server before another connection looks at it.
  QCoreApplication::processEvents();
  return id;
}

}  // namespace platform::qt
