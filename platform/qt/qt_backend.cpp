// The Qt backend's process services: start-up, the end of the process, clock, pointer,
// keyboard, cursor, message box, monitors, the instance lock and the store.
#include "platform/qt/qt_backend.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QIcon>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMessageBox>
#include <unistd.h>
#include <xcb/xcb.h>

#include <sys/prctl.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <algorithm>

#include "platform/qt/surface_widget.h"
#include "platform/win32_codes.h"
#include "platform/posix/end_signals.h"
#include "platform/x11/x_resources.h"

namespace platform::qt {

namespace {
constexpr int kIdOk = 1;

IRect to_irect(const QRect& r) { return IRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

void set_default_env(const char* name, const char* value) {
  const char* current = std::getenv(name);
  if (!current || !*current) ::setenv(name, value, 1);
}

void end_of_process() { qt_backend().shut_down(); }

// The program icon at each size the build embedded (the test programs embed none).
void set_program_icon() {
  QIcon icon;
  for (const QFileInfo& size : QDir(":/veltrane").entryInfoList(QDir::Dirs))
    icon.addFile(size.filePath() + "/apps/veltrane.png");
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
  // Lets the desktop match the windows to the installed menu entry.
  QGuiApplication::setDesktopFileName("veltrane");
}

// Ends the process with status 1 without entering Qt again. The server took the windows
// with it and the process takes the lock and its files, so nothing is left to release; Qt's
// next event pass would call exit() once more, and the global windows would delete widgets
// of a dead application.
[[noreturn]] void end_after_connection_loss() {
  std::fflush(nullptr);
  ::_exit(1);
}

void end_if_connection_lost() {
  if (qt_backend().connection_lost()) end_after_connection_loss();
}
}  // namespace

QtBackend& qt_backend() {
  // Never destroyed: global window objects call in during static construction and destruction.
  static auto* backend = new QtBackend();
  return *backend;
}

QtBackend::QtBackend() = default;

void QtBackend::start(int argc, char** argv) {
  if (app_) return;
  // Host window ids are X window ids, and the rain is drawn pixel for pixel: X11, unscaled.
  // A Wayland session without X (XWayland off) has only Wayland to offer: Qt's own platform.
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  const bool wayland_only = (!x_display || !*x_display) && wayland_display && *wayland_display;
  set_default_env("QT_QPA_PLATFORM", wayland_only ? "wayland" : "xcb");
  set_default_env("QT_ENABLE_HIGHDPI_SCALING", "0");
  const char* platform_name = std::getenv("QT_QPA_PLATFORM");
  const bool on_xcb = platform_name && std::string_view(platform_name) == "xcb";
  if (on_xcb && !x_.open()) {
    // Qt would abort; say why instead and end as a failed start.
    std::fprintf(stderr, "veltrane: %s\n", x11::display_failure(std::getenv("DISPLAY")).c_str());
    std::exit(1);
  }
  // The run loop's Sleep(10) paces the rain: wake on time, not up to the default 50 us later.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  argc_ = argc;
  argv_.assign(argv, argv + argc);
  argv_.push_back(nullptr);
  app_ = new QApplication(argc_, argv_.data());  // kept to the end: windows live as long as the process
  QApplication::setQuitOnLastWindowClosed(false);
  set_program_icon();
  watch_screens();
  pointer_ = std::make_unique<PointerTracker>([this] { return tick_count(); });
  app_->installEventFilter(pointer_.get());
  x_.open();
  // Window ids are X windows only on xcb; elsewhere Qt paints every window.
  if (x_.is_open() && on_xcb) presenter_ = std::make_unique<x11::Presenter>(x_);
  pause_.use_presenter(presenter_.get());
  // A broken connection makes Qt (or Xlib) call exit(1) from inside an event pass: the
  // end-of-process hooks below then end the process at once.
  x11::end_process_on_connection_loss();
  // Runs after end_of_process, so also when the connection breaks during its last pass.
  std::atexit(end_if_connection_lost);
  // Runs before the global objects are destroyed, so their windows are not torn down
  // through a half-destroyed Qt.
  std::atexit(end_of_process);
}

bool QtBackend::connection_lost() {
  if (x11::connection_lost()) return true;
  if (!app_) return false;
  const auto* native = app_->nativeInterface<QNativeInterface::QX11Application>();
  return native && native->connection() && xcb_connection_has_error(native->connection()) != 0;
}

void QtBackend::shut_down() {
  if (shutting_down_) return;
  if (connection_lost()) end_after_connection_loss();
  meter_.write_log(tick_count());
  if (app_) {
    for (auto& [id, r] : windows_)
      if (r->alive && r->widget) hide_widget(*r);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    x_.sync();
  }
  shutting_down_ = true;
}

void QtBackend::exit_process(int status) {
  std::fflush(nullptr);
  std::exit(status);  // the end-of-process hook hides the windows and flushes the display
}

std::uint32_t QtBackend::tick_count() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void QtBackend::take_snapshot() {
  // The framework presented what was drawn before this sleep: everything drawn is on screen
  // once the server has answered; then the first rain window's pixels go to the file (width,
  // height, then 0x00RRGGBB words) and the process stops itself, so a test can compare the
  // screen with them at leisure.
  if (presenter_) presenter_->wait_idle();
  x_.sync();
  for (auto& [id, r] : windows_)
    if (r->alive && r->direct && r->widget->isVisible()) {
      meter_.snapshot(*r->surface);  // stops the process
      return;
    }
  ::raise(SIGSTOP);
}

void QtBackend::sleep(std::uint32_t ms) {
  // The program sleeps only in its run loop, once in every pass.
  if (meter_.count(tick_count())) take_snapshot();
  if (pause_.rest_after_pass(ms)) exit_process(0);
}

void QtBackend::wait_message() { idle(1); }

void QtBackend::idle(std::uint32_t ms) {
  if (pause_.rest(ms)) exit_process(0);
}

bool QtBackend::wait_for_change(std::uint32_t timeout_ms) {
  if (!app_ || shutting_down_) return false;
  pump_native();
  if (!queue_.empty()) return true;
  // Qt's events wake the wait; the visibility events of our own connection, an end signal and
  // the display's power are looked at when it times out, a few times a second.
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(static_cast<int>(std::min<std::uint32_t>(timeout_ms, kLongestWaitMs)));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const bool woken = timer.isActive();
  if (posix::end_signal_received()) exit_process(0);
  return woken || !queue_.empty();
}

bool QtBackend::cursor_pos(std::int32_t& x, std::int32_t& y) {
  if (!app_) return false;
  const QPoint p = pointer_->position([] { return QCursor::pos(); });
  x = p.x();
  y = p.y();
  return true;
}

bool QtBackend::shift_down() { return app_ && (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier); }

int QtBackend::show_cursor(bool show) {
  cursor_count_ += show ? 1 : -1;
  apply_cursor();
  return cursor_count_;
}

void QtBackend::apply_cursor() {
  if (!app_ || shutting_down_) return;
  for (auto& [id, r] : windows_) {
    if (!r->alive || !r->widget || r->foreign_parent) continue;
    if (cursor_count_ < 0) r->widget->setCursor(Qt::BlankCursor);
    else r->widget->unsetCursor();
  }
  update_grabs();
}

CursorShape QtBackend::set_cursor(CursorShape shape) {
  const CursorShape previous = cursor_shape_;
  cursor_shape_ = shape;
  if (!app_) return previous;
  // Over a host's window the pointer is the host's: a hack or a preview alone shows no wait cursor.
  bool own_window = false;
  for (auto& [id, r] : windows_) own_window = own_window || (r->alive && !r->foreign_parent && !r->control);
  const bool wait = shape == CursorShape::wait && own_window;
  if (wait && !override_cursor_) QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!wait && override_cursor_) QApplication::restoreOverrideCursor();
  override_cursor_ = wait;
  return previous;
}

int QtBackend::message_box(const std::string& text, const std::string& caption) {
  if (!app_) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return kIdOk;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok);
  run_modal(box);
  return kIdOk;
}

int QtBackend::run_modal(QDialog& dialog) {
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  // A modal window needs the keyboard and pointer, and must not open under the saver window.
  for (auto& [id, r] : windows_)
    if (r->alive && r->grabbed && r->widget->windowHandle()) {
      r->widget->windowHandle()->setKeyboardGrabEnabled(false);
      r->widget->windowHandle()->setMouseGrabEnabled(false);
      r->grabbed = false;
    }
  QTimer::singleShot(0, &dialog, [this, &dialog] {
    dialog.raise();
    dialog.activateWindow();
    for (auto& [id, r] : windows_)
      if (r->alive && r->covers_screen && r->widget->isVisible())
        x_.stack_below(id, static_cast<x11::WindowXid>(dialog.winId()));
  });
  const int result = dialog.exec();
  update_grabs();
  return result;
}

void QtBackend::watch_screens() {
  // Qt follows the monitors (RandR on X): a monitor plugged in, switched off or moved.
  QObject::connect(app_, &QGuiApplication::screenAdded, app_, [this](QScreen* s) {
    watch_screen(s);
    layout_changed_ = true;
  });
  QObject::connect(app_, &QGuiApplication::screenRemoved, app_, [this] { layout_changed_ = true; });
  QObject::connect(app_, &QGuiApplication::primaryScreenChanged, app_, [this] { layout_changed_ = true; });
  for (QScreen* s : QGuiApplication::screens()) watch_screen(s);
}

void QtBackend::watch_screen(QScreen* screen) {
  QObject::connect(screen, &QScreen::geometryChanged, app_, [this] { layout_changed_ = true; });
}

void QtBackend::tell_screen_layout() {
  if (!layout_changed_) return;
  layout_changed_ = false;
  // As the system tells every top-level window; the program re-lays a full-screen rain.
  const IRect primary = screens().primary;
  for (auto& [id, r] : windows_)
    if (r->alive && r->covers_screen) post_message(display_change_message(id, primary));
}

Screens QtBackend::screens() {
  QScreen* s = app_ ? QGuiApplication::primaryScreen() : nullptr;
  if (!s) return {1, IRect{0, 0, 1024, 768}, IRect{0, 0, 1024, 768}};
  return {static_cast<int>(QGuiApplication::screens().size()), to_irect(s->geometry()), to_irect(s->virtualGeometry())};
}

int QtBackend::dots_per_inch(WindowId /*w*/) {
  // X has one setting for every monitor; without it the desktop is at 100 %.
  if (shutting_down_ || !x_.is_open()) return 96;
  const std::optional<double> dpi = x11::xft_dpi(x_.resource_text());
  return dpi ? static_cast<int>(std::lround(*dpi)) : 96;
}

Handle QtBackend::open_named_lock(const std::string& name) { return locks_.open(name); }
bool QtBackend::wait_named_lock(Handle lock, std::uint32_t timeout_ms) { return locks_.wait(lock, timeout_ms); }
bool QtBackend::release_named_lock(Handle lock) { return locks_.release(lock); }
void QtBackend::close_named_lock(Handle lock) { locks_.close(lock); }

Store& QtBackend::store() { return store_.get(); }

void QtBackend::use_settings_overrides(std::string key, std::map<std::string, std::string> values) {
  store_.use_overrides(std::move(key), std::move(values));
}

WindowId QtBackend::root_window() { return x_.is_open() ? x_.root() : 0; }

}  // namespace platform::qt
