// The memory backend.
#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <stdexcept>

#include "platform/dialog_units.h"
#include "platform/win32_codes.h"

namespace platform {

// Stands in for a window system inside the process: windows are records in a map, posted messages
// wait in one queue, and time is a counter. Sleeps and waits go through advance, which runs the
// scheduled actions now due, so a test can script what happens during a wait. A destroyed window
// stays in the map, marked dead, until reset, so a record that window finds may still need its
// alive flag checked. Creating, moving and maximizing set the rectangle through place, which keeps
// the surface at the matching size.
HeadlessBackend& headless() {
  // Never destroyed: global window objects may still call in while the process ends.
  static auto* backend = new HeadlessBackend();
  return *backend;
}

// Gives monitors_ its one screen, as the field has no initial value of its own; centring and
// maximizing read monitors_.front() and need it there.
HeadlessBackend::HeadlessBackend() { reset(); }

// The id counters run on, so a window or lock made after a reset gets a new id, not one used
// before it.
void HeadlessBackend::reset() {
  monitors_ = {IRect{0, 0, 1920, 1080}};
  dpi_ = 96;
  tick_ = 0;
  base_tick_ = 0;
  sleep_calls_ = 0;
  wait_calls_ = 0;
  display_on_ = true;
  scheduled_.clear();
  cursor_x_ = cursor_y_ = 0;
  cursor_readable_ = true;
  shift_ = false;
  cursor_count_ = 0;
  cursor_ = CursorShape::arrow;
  cursor_changes_.clear();
  message_boxes_.clear();
  windows_.clear();
  queue_.clear();
  peek_calls_ = 0;
  for (auto& [handle, lock] : locks_) lock.owned = 0;
  held_elsewhere_.clear();
  memory_store_.clear();
  memory_store_.set_read_only(false);
  store_ = &memory_store_;
  focus_ = 0;
  foreground_ = 0;
  color_answers_.clear();
  color_requests_.clear();
  paints_.clear();
  without_controls_ = false;
  record_presents_ = false;
  keep_screen_ = false;
  present_calls_ = 0;
  presented_.clear();
}

void HeadlessBackend::set_monitors(std::vector<IRect> monitors) {
  // An empty list is ignored so that monitors_.front() stays valid, and an unchanged layout sends
  // no messages.
  if (monitors.empty() || monitors == monitors_) return;
  monitors_ = std::move(monitors);
  // As the system tells every top-level window of a new layout.
  const IRect& primary = monitors_.front();
  for (const auto& [id, w] : windows_)
    if (w->alive && w->top_level && w->template_id != 0) post_message(display_change_message(id, primary));
}

// The clock makes the whole jump first, so an action due halfway sees the tick after the jump, not
// its own.
void HeadlessBackend::advance(std::uint32_t ms) {
  tick_ += ms;
  run_due();
}

void HeadlessBackend::at(std::uint32_t tick, std::function<void()> fn) {
  scheduled_.push_back({tick, std::move(fn)});
  run_due();
}

void HeadlessBackend::run_due() {
  // Elapsed-time comparison, so a schedule across the 2^32 wrap still fires in order.
  for (bool ran = true; ran;) {
    ran = false;
    for (std::size_t i = 0; i < scheduled_.size(); ++i) {
      // With tick_ at 5 and a schedule at 0xFFFFFFFE the difference is 7, so it is due; a tick
      // more than 2^31 ahead would count as past.
      if (static_cast<std::int32_t>(tick_ - scheduled_[i].tick) >= 0) {
        // Taken out of the list before it is called, since fn may itself call at or advance and
        // change scheduled_; the scan then starts over for the same reason.
        auto fn = std::move(scheduled_[i].fn);
        scheduled_.erase(scheduled_.begin() + static_cast<std::ptrdiff_t>(i));
        fn();
        ran = true;
        break;
      }
    }
  }
}

void HeadlessBackend::hold_lock_elsewhere(const std::string& name, bool held) { held_elsewhere_[name] = held; }

WindowId HeadlessBackend::create_host_window(IRect rect, const std::string& title, bool top_level) {
  auto w = std::make_unique<Window>();
  w->id = next_window_++;
  w->top_level = top_level;
  w->visible = true;
  w->title = title;
  const WindowId id = w->id;
  place(*w, rect);
  windows_[id] = std::move(w);
  return id;
}

HeadlessBackend::Window* HeadlessBackend::window(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.get();
}

std::vector<WindowId> HeadlessBackend::windows() const {
  std::vector<WindowId> ids;
  for (const auto& [id, w] : windows_)
    if (w->alive) ids.push_back(id);
  return ids;
}

void HeadlessBackend::exit_process(int status) { throw ProcessExit{status}; }

void HeadlessBackend::sleep(std::uint32_t ms) {
  ++sleep_calls_;
  advance(ms);
}

bool HeadlessBackend::cursor_pos(std::int32_t& x, std::int32_t& y) {
  if (!cursor_readable_) return false;
  x = cursor_x_;
  y = cursor_y_;
  return true;
}

int HeadlessBackend::show_cursor(bool show) {
  cursor_count_ += show ? 1 : -1;
  return cursor_count_;
}

CursorShape HeadlessBackend::set_cursor(CursorShape shape) {
  const CursorShape previous = cursor_;
  cursor_ = shape;
  cursor_changes_.push_back(shape);
  return previous;
}

int HeadlessBackend::message_box(const std::string& text, const std::string& caption) {
  message_boxes_.push_back({text, caption});
  return 1;  // IDOK
}

Screens HeadlessBackend::screens() { return screens_of(monitors_); }

void HeadlessBackend::present(WindowId id, std::span<const Rect> rectangles) {
  ++present_calls_;
  if (record_presents_) presented_.push_back({id, {rectangles.begin(), rectangles.end()}});
  Window* w = keep_screen_ ? window(id) : nullptr;
  if (!w || !w->alive) return;
  const Surface& s = w->surface;
  const auto size = static_cast<std::size_t>(s.width()) * static_cast<std::size_t>(s.height());
  // A first present or a changed pixel count starts again from kNeverShown, so areas not presented
  // since stay recognisable.
  if (w->shown.size() != size) w->shown.assign(size, kNeverShown);
  for (Rect r : rectangles) {
    if (!clip_rect(r.x, r.y, r.w, r.h, s.width(), s.height())) continue;
    for (int y = r.y; y < r.y + r.h; ++y) {
      const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width());
      std::copy_n(s.data() + row + static_cast<std::size_t>(r.x), r.w,
                  w->shown.begin() + static_cast<std::ptrdiff_t>(row) + r.x);
    }
  }
}

void HeadlessBackend::place(Window& w, IRect rect) {
  w.rect = rect;
  // The border comes off both sides: 100 by 20 with a border of 2 leaves a surface of 96 by 16,
  // and a tiny window gets 0, not a negative size.
  const int width = std::max(rect.width() - 2 * w.border, 0), height = std::max(rect.height() - 2 * w.border, 0);
  // A plain move keeps the pixels already drawn.
  if (w.surface.width() != width || w.surface.height() != height) w.surface.resize(width, height, 0);
}

WindowId HeadlessBackend::create_window(const WindowRequest& request) {
  if (!request.dialog) return 0;
  const bool child = (request.dialog->style & WS_CHILD) != 0;
  Window* parent = request.parent ? window(request.parent) : nullptr;
  if (request.parent && (!parent || !parent->alive)) return 0;
  if (child && !parent) return 0;
  auto w = std::make_unique<Window>();
  w->id = next_window_++;
  w->template_id = request.dialog->id;
  w->parent = request.parent;
  w->top_level = !child;
  w->visible = (request.dialog->style & WS_VISIBLE) != 0;
  // Dialog units at the 8-point font's base units.
  const DialogTemplate& t = *request.dialog;
  // At 6 by 13 pixels, a template of 100 by 50 units becomes 150 by 81, as 650 / 8 is 81.25.
  IRect rect = DialogUnits{}.rect(t.x, t.y, t.w, t.h);
  if (parent) rect = in_parent(rect, parent->rect);
  else if (t.style & DS_CENTER) rect = centred(monitors_.front(), rect.width(), rect.height());
  const WindowId id = w->id;
  place(*w, rect);
  // The reference stays good after w is moved from, as the map takes over the same heap object;
  // the window can be found by id before its controls are made.
  Window& made = *w;
  windows_[id] = std::move(w);
  create_controls(made, *request.dialog);
  return id;
}

bool HeadlessBackend::is_window(WindowId w) {
  Window* win = window(w);
  return win && win->alive;
}

bool HeadlessBackend::visible_on_screen(const Window& w) {
  // One hidden or destroyed ancestor is enough to hide a window, whatever its own flag says.
  if (!w.alive || !w.visible) return false;
  if (!w.parent) return true;
  Window* parent = window(w.parent);
  return parent && visible_on_screen(*parent);
}

bool HeadlessBackend::is_visible(WindowId w) {
  Window* win = window(w);
  return win && visible_on_screen(*win);
}

bool HeadlessBackend::can_be_seen(WindowId w) {
  Window* win = window(w);
  return display_on_ && win && !win->covered && visible_on_screen(*win);
}

bool HeadlessBackend::wait_for_change(std::uint32_t timeout_ms) {
  ++wait_calls_;
  if (!queue_.empty()) return true;
  std::optional<std::uint32_t> next;
  for (const Scheduled& s : scheduled_) {
    // set_tick moves the clock without running anything, so an entry may be overdue; it counts as
    // 0 away.
    const std::uint32_t in = static_cast<std::int32_t>(s.tick - tick_) > 0 ? s.tick - tick_ : 0;
    if (!next || in < *next) next = in;
  }
  // At tick 100 with an action at 130, a time-out of 50 advances 30 and returns true; one of 20
  // advances 20 and returns false.
  if (next && (timeout_ms == kWaitForever || *next <= timeout_ms)) {
    advance(*next);
    return true;
  }
  if (timeout_ms == kWaitForever) throw std::logic_error("a wait for ever with nothing to come");
  advance(timeout_ms);
  return false;
}

void HeadlessBackend::show_window(WindowId id, int show_command) {
  Window* w = window(id);
  if (!w || !w->alive) return;
  if (show_command == SW_HIDE) {
    w->visible = false;
    return;
  }
  w->visible = true;
  if (show_command == SW_SHOWNA) return;  // shown in its current state
  w->minimized = show_command == SW_SHOWMINIMIZED;
  if (show_command == SW_SHOWMAXIMIZED) {
    w->maximized = true;
    Window* parent = w->parent ? window(w->parent) : nullptr;
    place(*w, parent ? parent->rect : monitors_.front());
  }
}

void HeadlessBackend::set_window_pos(WindowId id, int x, int y, int width, int height, std::uint32_t flags) {
  Window* w = window(id);
  if (!w || !w->alive) return;
  Window* parent = w->parent ? window(w->parent) : nullptr;
  // Rectangles are kept in screen pixels but x and y are relative to the parent: 10, 20 under a
  // parent at 100, 50 gives 110, 70.
  const IRect origin = parent ? parent->rect : IRect{};
  IRect r = w->rect;
  if (!(flags & SWP_NOMOVE)) {
    r = IRect{origin.left + x, origin.top + y, origin.left + x + r.width(), origin.top + y + r.height()};
  }
  if (!(flags & SWP_NOSIZE)) {
    // Comes after the move so that the new extent is measured from the new corner.
    r.right = r.left + width;
    r.bottom = r.top + height;
  }
  w->maximized = false;
  place(*w, r);
  if (flags & SWP_SHOWWINDOW) w->visible = true;
}

std::optional<IRect> HeadlessBackend::window_rect(WindowId id) {
  Window* w = window(id);
  if (!w || !w->alive) return std::nullopt;
  return w->rect;
}

void HeadlessBackend::set_title(WindowId id, const std::string& title) {
  if (Window* w = window(id)) w->title = title;
}

void HeadlessBackend::minimize(WindowId id) {
  if (Window* w = window(id)) w->minimized = true;
}

void HeadlessBackend::destroy_window(WindowId id) {
  Window* w = window(id);
  if (!w || !w->alive) return;
  // Marked dead before the recursion, and the record stays in the map, so the loop below can
  // destroy children while it iterates.
  w->alive = false;
  w->visible = false;
  if (focus_ == id) focus_ = 0;
  for (auto& [child_id, child] : windows_)
    if (child->parent == id && child->alive) destroy_window(child_id);
}

platform::Surface* HeadlessBackend::window_surface(WindowId id) {
  Window* w = window(id);
  return w && w->alive ? &w->surface : nullptr;
}

WindowId HeadlessBackend::find_top_level(const std::string& title) {
  // The map is ordered by id, so of several equal titles the lowest id wins; hidden windows count
  // too.
  for (const auto& [id, w] : windows_)
    if (w->alive && w->top_level && w->title == title) return id;
  return 0;
}

void HeadlessBackend::bring_to_top(WindowId id) {
  if (Window* w = window(id)) ++w->raised;
}

bool HeadlessBackend::peek_message(Message& out) {
  ++peek_calls_;
  return queue_.peek(out);
}

bool HeadlessBackend::take_message(Message& out) { return queue_.take(out); }

void HeadlessBackend::post_message(const Message& m) { queue_.post(m); }

Handle HeadlessBackend::open_named_lock(const std::string& name) {
  // Each open gets a handle and a hold count of its own, even for a name already open.
  const Handle h = next_lock_++;
  locks_[h] = Lock{name, 0};
  return h;
}

bool HeadlessBackend::wait_named_lock(Handle lock, std::uint32_t timeout_ms) {
  auto it = locks_.find(lock);
  if (it == locks_.end()) return false;
  if (held_elsewhere_[it->second.name]) {
    advance(timeout_ms == 0xFFFFFFFFu ? 0 : timeout_ms);  // the wait runs to its time-out
    return false;
  }
  ++it->second.owned;
  return true;
}

bool HeadlessBackend::release_named_lock(Handle lock) {
  auto it = locks_.find(lock);
  // A release without a matching wait fails instead of taking the count below 0.
  if (it == locks_.end() || it->second.owned == 0) return false;
  --it->second.owned;
  return true;
}

void HeadlessBackend::close_named_lock(Handle lock) { locks_.erase(lock); }

}  // namespace platform
