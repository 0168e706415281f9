// Windows on Qt: the saver window above everything, the preview inside a host's window,
// other top-level windows managed as usual. Each keeps its Surface as its content.
#include <QtGui/QBackingStore>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/posix/end_signals.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/surface_widget.h"
#include "platform/win32_codes.h"

namespace platform::qt {

namespace {
QRect to_qrect(const IRect& r) { return QRect(r.left, r.top, r.width(), r.height()); }
IRect to_irect(const QRect& r) { return IRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// What the window manager is asked for: nothing for the saver window, the style's frame and
// buttons for the others; a child inside one of our windows is a plain widget.
Qt::WindowFlags window_flags(const QtBackend::WindowRecord& r, std::uint32_t style, bool in_own_parent) {
  Qt::WindowFlags flags = r.child && in_own_parent ? Qt::Widget : Qt::Window;
  if (r.covers_screen)
    return flags | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;
  if (r.child) return flags;
  if (!(style & WS_CAPTION)) flags |= Qt::FramelessWindowHint;
  if (style & DS_SYSMODAL) flags |= Qt::WindowStaysOnTopHint;
  if (r.fixed_frame) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint;
    if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  }
  return flags;
}
}  // namespace

QtBackend::WindowRecord* QtBackend::record(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.get();
}

QtBackend::WindowRecord* QtBackend::live_record(WindowId id) {
  WindowRecord* r = record(id);
  return r && r->alive && !shutting_down_ ? r : nullptr;
}

bool QtBackend::foreign_child_gone(const WindowRecord& r) {
  // The host destroys its preview area at will, and our window with it.
  return r.foreign_parent && !x_.state(r.id);
}

WindowId QtBackend::create_window(const WindowRequest& request) {
  if (!app_ || shutting_down_ || !request.dialog) return 0;
  const DialogTemplate& t = *request.dialog;
  auto r = std::make_unique<WindowRecord>();
  r->template_id = t.id;
  r->made_from = &t;
  r->style = t.style;
  r->child = (t.style & WS_CHILD) != 0;
  r->parent = request.parent;
  QWidget* parent_widget = nullptr;
  if (request.parent) {
    if (WindowRecord* own = live_record(request.parent)) {
      parent_widget = own->widget;
    } else if (x_.state(request.parent)) {
      r->foreign_parent = true;
      r->on_root = request.parent == x_.root();
    } else {
      return 0;  // the id is no window
    }
  } else if (r->child) {
    return 0;  // a child needs its parent
  }
  // The saver window: a topmost popup without a caption. The settings dialog is topmost
  // too, but has its caption and stays with the window manager.
  r->covers_screen = !r->child && (t.style & WS_POPUP) && (t.style & DS_SYSMODAL) && !(t.style & WS_CAPTION);

  // A caption without a sizing frame (the settings dialog's modal frame) is a fixed frame:
  // a window manager offers neither resizing nor maximising, only what the style names.
  r->fixed_frame = !r->child && !r->covers_screen && (t.style & WS_CAPTION) && !(t.style & WS_THICKFRAME);
  const Qt::WindowFlags flags = window_flags(*r, t.style, parent_widget != nullptr);

  // The template's rectangles are in units of its font, which the desktop's DPI sizes. A
  // window without controls (the rain's) is maximised or sized to its host at once: it keeps
  // the default units and spares the start the font lookup (some 5 to 15 ms of fontconfig).
  const QFont font = dialog_font(t.font_points);
  r->units = t.controls.empty() ? DialogUnits{} : fit_texts(t, font, dialog_units(font));
  const DialogUnits& du = r->units;
  IRect rect = du.rect(t.x, t.y, t.w, t.h);
  if (!r->child && (t.style & DS_CENTER)) rect = centred(screens().primary, rect.width(), rect.height());
  r->surface = std::make_unique<platform::Surface>(std::max(rect.width(), 0), std::max(rect.height(), 0), 0);
  WindowRecord* raw = r.get();
  auto* widget = new SurfaceWidget(
      &raw->id, raw->surface.get(), [this](const Message& m) { post_message(m); }, parent_widget, flags);
  r->widget = widget;
  r->widget->setFont(font);  // one font for every text of the window, its controls inherit it
  if (r->fixed_frame) r->widget->setFixedSize(rect.width(), rect.height());
  r->widget->setGeometry(to_qrect(rect));
  r->normal_rect = rect;
  if (t.caption && *t.caption) {
    r->title = t.caption;
    r->widget->setWindowTitle(QString::fromUtf8(t.caption));
  }
  r->id = static_cast<WindowId>(r->widget->winId());
  if (r->foreign_parent && !r->on_root) {
    r->foreign_host = QWindow::fromWinId(static_cast<WId>(request.parent));
    r->widget->windowHandle()->setParent(r->foreign_host);
    r->widget->setGeometry(to_qrect(rect));
  }
  widget->watch_native_window();
  if (t.controls.empty()) present_directly(*raw);
  if (cursor_count_ < 0 && !r->foreign_parent) r->widget->setCursor(Qt::BlankCursor);
  const WindowId id = r->id;
  windows_[id] = std::move(r);
  if (!t.controls.empty()) create_controls(*raw);
  if (t.style & WS_VISIBLE) {
    show_widget(*raw);
    after_show(*raw);
  }
  return id;
}

// A child of the root window would be a top-level window above the others: on the root the
// rain is drawn straight on it instead, from the Surface of a widget that is never shown.
void QtBackend::show_widget(WindowRecord& r) {
  if (!r.on_root) {
    // Without X there is no bypassing the window manager: the saver window asks to be full
    // screen, and our other windows are its transients, which a compositor keeps above it.
    if (!presenter_ && !r.child && !r.covers_screen) {
      r.widget->winId();  // makes the window handle
      for (auto& [id, other] : windows_)
        if (other->alive && other->covers_screen && other->widget && other->widget->windowHandle() &&
            r.widget->windowHandle())
          r.widget->windowHandle()->setTransientParent(other->widget->windowHandle());
    }
    if (r.covers_screen && !presenter_) r.widget->showFullScreen();
    else r.widget->show();
    return;
  }
  if (r.root_shown) return;
  r.root_shown = true;
  x_.watch_exposures(r.parent);
  r.surface->damage_all();
}

void QtBackend::hide_widget(WindowRecord& r) {
  if (!r.on_root) {
    r.widget->hide();
    return;
  }
  if (r.root_shown) x_.clear(r.parent);
  r.root_shown = false;
}

bool QtBackend::widget_shown(const WindowRecord& r) const { return r.on_root ? r.root_shown : r.widget->isVisible(); }

void QtBackend::present_on_root(WindowRecord& r, std::span<const Rect> damage) {
  const QPoint at = r.widget->geometry().topLeft();
  if (r.direct) {
    for (const platform::Rect& d : damage) presenter_->put(r.parent, *r.surface, d, at.x(), at.y());
    presenter_->flush();
    return;
  }
  for (const platform::Rect& d : damage)
    if (!x_.put_pixels(r.parent, r.surface->data(), r.surface->width(), r.surface->height(), d.x, d.y, d.w, d.h, at.x(),
                       at.y())) {
      end_unless_gone(r.parent);
      return;
    }
}

void QtBackend::end_unless_gone(WindowId target) {
  const std::string why = x_.put_failure(target);
  if (why.empty()) return;
  std::fputs(why.c_str(), stderr);
  exit_process(1);
}

void QtBackend::redraw_exposed_root() {
  for (auto& [id, r] : windows_)
    if (r->alive && r->widget && r->on_root && r->root_shown && !x_.take_exposures(r->parent).empty())
      r->surface->damage_all();
}

bool QtBackend::is_window(WindowId w) {
  if (shutting_down_) return false;
  if (WindowRecord* r = record(w)) return r->alive && !foreign_child_gone(*r);
  return x_.state(w).has_value();
}

bool QtBackend::can_be_seen(WindowId w) {
  if (!is_visible(w)) return false;
  if (const WindowRecord* r = record(w); r && r->direct && !r->on_root) {
    sight_.take_events();
    if (sight_.hidden(w)) return false;
  }
  return sight_.display_on(tick_count());
}

bool QtBackend::is_visible(WindowId w) {
  if (shutting_down_) return false;
  if (WindowRecord* r = record(w)) {
    if (!r->alive || !widget_shown(*r)) return false;
    if (r->on_root) return true;
    if (!r->foreign_parent) return true;
    const auto s = x_.state(w);
    return s && s->viewable;
  }
  const auto s = x_.state(w);
  return s && s->viewable;
}

IRect QtBackend::parent_client_rect(const WindowRecord& r) {
  if (r.foreign_parent) {
    const auto s = x_.state(r.parent);
    if (!s) return to_irect(r.widget->geometry());
    const auto [width, height] = x_.visible_size(s->width, s->height);
    return IRect{0, 0, width, height};
  }
  if (WindowRecord* p = live_record(r.parent)) return IRect{0, 0, p->widget->width(), p->widget->height()};
  return to_irect(r.widget->geometry());
}

void QtBackend::place(WindowRecord& r, IRect rect) {
  const int width = std::max(rect.width(), 0), height = std::max(rect.height(), 0);
  if (r.fixed_frame) r.widget->setFixedSize(width, height);  // the program may size it; the user not
  r.widget->setGeometry(QRect(rect.left, rect.top, width, height));
  // The drawing area lies inside a control's edge.
  const auto* shown = dynamic_cast<SurfaceWidget*>(r.widget);
  const int edge = shown ? shown->edge() : 0;
  const int inner_w = std::max(width - 2 * edge, 0), inner_h = std::max(height - 2 * edge, 0);
  if (r.surface->width() == inner_w && r.surface->height() == inner_h) return;
  give_back_.resized(tick_count());
  r.surface->resize(inner_w, inner_h, 0);
}

void QtBackend::after_show(WindowRecord& r) {
  // Inside a host's window the pointer is the host's to show or hide.
  if (r.foreign_parent) x_.inherit_cursor(r.id);
  if (r.child) return;
  // Every re-layout shows the saver window again; it must neither cover an open dialog of
  // ours nor take the keyboard from it.
  bool dialog_open = false;
  for (auto& [id, other] : windows_)
    if (other->alive && !other->child && !other->covers_screen && other->widget && other->widget->isVisible())
      dialog_open = true;
  if (r.covers_screen && dialog_open) {
    keep_dialogs_above();
  } else {
    r.widget->raise();
    r.widget->activateWindow();
  }
  update_grabs();
}

void QtBackend::show_window(WindowId id, int show_command) {
  WindowRecord* r = live_record(id);
  if (!r) {
    if (shutting_down_ || !x_.state(id)) return;
    // Another program's window: the first instance's saver window, found by its title.
    if (show_command == SW_SHOWMAXIMIZED) x_.maximize(id);
    else if (show_command != SW_HIDE) x_.raise_and_map(id);
    return;
  }
  switch (show_command) {
    case SW_HIDE:
      hide_widget(*r);
      update_grabs();
      return;
    case SW_SHOWMAXIMIZED: {
      if (!r->maximized) r->normal_rect = to_irect(r->widget->geometry());
      r->maximized = true;
      // Maximised is the parent's client area for a child, the primary screen otherwise;
      // set directly, so it holds with and without a window manager.
      place(*r, r->child ? parent_client_rect(*r) : screens().primary);
      show_widget(*r);
      after_show(*r);
      return;
    }
    case SW_SHOWMINIMIZED: r->widget->showMinimized(); return;
    case SW_SHOWNORMAL:
      if (r->maximized) {
        r->maximized = false;
        place(*r, r->normal_rect);
      }
      [[fallthrough]];
    default:
      show_widget(*r);
      after_show(*r);
      return;
  }
}

void QtBackend::set_window_pos(WindowId id, int x, int y, int width, int height, std::uint32_t flags) {
  WindowRecord* r = live_record(id);
  if (!r) return;
  IRect now = to_irect(r->widget->geometry());
  if (!(flags & SWP_NOMOVE)) now = IRect{x, y, x + now.width(), y + now.height()};
  if (!(flags & SWP_NOSIZE)) {
    // A drop-down list's height counts its open list; the closed box keeps its own.
    if (r->control && r->control->kind == ControlKind::combobox) height = now.height();
    now = IRect{now.left, now.top, now.left + width, now.top + height};
  }
  r->maximized = false;
  place(*r, now);
  if (flags & SWP_SHOWWINDOW) show_widget(*r);
  if (!(flags & SWP_NOZORDER) && !r->child) r->widget->raise();
  if (flags & SWP_SHOWWINDOW) after_show(*r);
}

std::optional<IRect> QtBackend::window_rect(WindowId id) {
  if (WindowRecord* r = live_record(id)) {
    // On the root the widget's window is never shown nor sized: the rain is as large as the
    // widget was made, at the root's origin.
    if (r->on_root) return to_irect(r->widget->geometry());
    if (r->foreign_parent) {
      const auto s = x_.state(id);
      if (!s) return std::nullopt;
      return IRect{s->root_x, s->root_y, s->root_x + s->width, s->root_y + s->height};
    }
    const QRect g = r->widget->geometry();
    const QPoint origin = r->child ? r->widget->mapToGlobal(QPoint(0, 0)) : g.topLeft();
    return IRect{origin.x(), origin.y(), origin.x() + g.width(), origin.y() + g.height()};
  }
  if (record(id) || shutting_down_) return std::nullopt;
  const auto s = x_.state(id);
  if (!s) return std::nullopt;
  return IRect{s->root_x, s->root_y, s->root_x + s->width, s->root_y + s->height};
}

void QtBackend::set_title(WindowId id, const std::string& title) {
  if (WindowRecord* r = live_record(id)) set_text(*r, title);
}

void QtBackend::minimize(WindowId id) {
  WindowRecord* r = live_record(id);
  if (r && !r->child && r->widget->isVisible()) r->widget->showMinimized();
}

void QtBackend::destroy_window(WindowId id) {
  WindowRecord* r = record(id);
  if (!r || !r->alive) return;
  r->alive = false;
  for (auto& [child_id, child] : windows_)
    if (child->alive && child->parent == id) destroy_window(child_id);
  if (shutting_down_) return;  // the X server takes the windows with the connection
  hide_widget(*r);
  delete r->widget;  // our handlers only queue messages, so nothing of it is on the stack
  r->widget = nullptr;
  delete r->foreign_host;
  r->foreign_host = nullptr;
  update_grabs();
}

platform::Surface* QtBackend::window_surface(WindowId id) {
  WindowRecord* r = record(id);
  if (!r || !r->alive) return nullptr;
  // Drawing through the window's own device context, outside painting, covers its child
  // controls, as a Win32 window without WS_CLIPCHILDREN lets it: from then on they are
  // pixels of the window, for the program to draw over (the preview's static text).
  if (!r->painting && !r->drawn_over && !r->control && !shutting_down_) flatten_controls(*r);
  return r->surface.get();
}

WindowId QtBackend::find_top_level(const std::string& title) {
  if (shutting_down_) return 0;
  for (auto& [id, r] : windows_)
    if (r->alive && !r->child && r->title == title) return id;
  return x_.find_by_title(title);
}

void QtBackend::bring_to_top(WindowId id) {
  if (WindowRecord* r = live_record(id)) {
    if (r->child) return;
    r->widget->raise();
    r->widget->activateWindow();
    return;
  }
  if (!shutting_down_) x_.raise_and_map(id);
}

void QtBackend::update_grabs() {
  if (!app_ || shutting_down_) return;
  // While the rain runs with the cursor hidden, the saver window takes every key press
  // and click, whoever has the focus and whether or not a window manager runs.
  for (auto& [id, r] : windows_) {
    if (!r->alive || !r->widget || !r->covers_screen) continue;
    QWindow* w = r->widget->windowHandle();
    if (!w) continue;
    const bool want = cursor_count_ < 0 && r->widget->isVisible();
    if (want == r->grabbed) continue;
    if (want) {
      r->grabbed = w->setKeyboardGrabEnabled(true);
      if (r->grabbed && !w->setMouseGrabEnabled(true)) {
        w->setKeyboardGrabEnabled(false);
        r->grabbed = false;
      }
    } else {
      w->setKeyboardGrabEnabled(false);
      w->setMouseGrabEnabled(false);
      r->grabbed = false;
    }
  }
}

void QtBackend::keep_dialogs_above() {
  // The saver window is outside the window manager's stacking, and the program raises it
  // again whenever it re-lays the rain, as a second start does: our other windows (the
  // settings dialog) must stay above it, the rain directly below them. Qt sends its raise
  // later than this connection, so check on every pass.
  for (auto& [id, saver] : windows_) {
    if (!saver->alive || !saver->covers_screen || !saver->widget->isVisible()) continue;
    for (auto& [other_id, other] : windows_) {
      if (!other->alive || other->child || other->covers_screen || !other->widget->isVisible()) continue;
      keep_above(other_id, id);
    }
  }
}

void QtBackend::keep_above(WindowId dialog, WindowId saver) {
  const std::optional<int> places = x_.places_above(dialog, saver);
  if (!places || *places == 1) return;
  // The rain came up over the dialog: the dialog comes up too (its window manager raises
  // it, when there is one), and the rain goes directly below it, now or on a later pass.
  if (*places < 0) x_.raise_and_map(dialog);
  x_.stack_below(saver, dialog);
}

void QtBackend::present_directly(WindowRecord& r) {
  // Only a window that is all Surface, on its own or in another program's window.
  // On the bare root the rain is drawn on the root itself.
  const WindowId target = r.on_root ? r.parent : r.id;
  if (!presenter_ || r.direct || r.control || (r.child && !r.foreign_parent) || !presenter_->can_present(target))
    return;
  r.direct = true;
  r.surface->use_memory(presenter_->memory_for(target));
  if (r.on_root) return;
  sight_.follow(target);
  WindowRecord* raw = &r;
  static_cast<SurfaceWidget*>(r.widget)->present_directly([this, raw](const QRect& q) {
    presenter_->put(raw->id, *raw->surface, platform::Rect{q.x(), q.y(), q.width(), q.height()});
  });
  // Painted before it was presented directly (the preview, whose text was drawn over), the
  // window has a backing store of its size: a second copy of its pixels, never used again.
  if (QBackingStore* store = r.widget->backingStore()) store->resize(QSize(1, 1));
}

void QtBackend::present(WindowId id, std::span<const Rect> damage) {
  if (!app_ || shutting_down_) return;
  WindowRecord* r = record(id);
  if (!r || !r->alive || !r->widget) return;
  if (r->on_root) {
    if (r->root_shown) present_on_root(*r, damage);
    return;
  }
  if (!r->widget->isVisible()) return;
  if (r->direct) {
    // Until the window is exposed nothing shows; its exposure puts the whole of it then.
    if (!r->widget->windowHandle() || !r->widget->windowHandle()->isExposed()) return;
    for (const platform::Rect& d : damage) presenter_->put(id, *r->surface, d);
    presenter_->flush();
    return;
  }
  QRegion region;
  const auto* shown = dynamic_cast<SurfaceWidget*>(r->widget);
  const int edge = shown ? shown->edge() : 0;
  for (const platform::Rect& d : damage) region += QRect(d.x + edge, d.y + edge, d.w, d.h);
  r->widget->update(region);
}

void QtBackend::pump_native() {
  if (!app_ || shutting_down_) return;
  if (posix::end_signal_received()) exit_process(0);
  redraw_exposed_root();
  // The program drains the queue in bursts (a thousand peeks after a re-layout): Qt's
  // events, and the restacking checks with their round trips, are handled at most once in
  // kEventsEveryUs, so a burst costs what one pass does.
  const auto now = std::chrono::steady_clock::now();
  if (now - last_events_ < std::chrono::microseconds(kEventsEveryUs)) {
    if (presenter_) presenter_->wait_idle();  // the program draws on the segments next
    return;
  }
  last_events_ = now;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  give_back_.pass(tick_count());
  // Exposed parts went out during the events: the program draws on the segments next.
  if (presenter_) presenter_->wait_idle();
  if (shutting_down_) return;
  if (presenter_ && presenter_->take_lost_puts())
    for (auto& [id, r] : windows_)
      if (r->alive && r->direct) r->surface->damage_all();
  tell_screen_layout();
  keep_dialogs_above();
  // A grab fails while the window is still being mapped: try again until it holds.
  if (cursor_count_ < 0) update_grabs();
}

bool QtBackend::peek_message(Message& out) {
  pump_native();
  return queue_.peek(out);
}

bool QtBackend::take_message(Message& out) {
  if (queue_.empty()) pump_native();
  return queue_.take(out);
}

void QtBackend::post_message(const Message& m) { queue_.post(m); }

}  // namespace platform::qt
