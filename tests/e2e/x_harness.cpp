// Processes, X servers, screenshots and sandboxes for the end-to-end tests.
#include "x_harness.h"
#include "tests/support/expected_facts.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#ifdef VELTRANE_E2E_XFIXES
#include <X11/extensions/Xfixes.h>
#endif
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#ifndef VELTRANE_PROGRAM
#error "VELTRANE_PROGRAM must name the built program"
#endif
#ifndef VELTRANE_LSAN_SUPPRESSIONS
#error "VELTRANE_LSAN_SUPPRESSIONS must name tests/lsan.supp"
#endif
#ifndef VELTRANE_NO_BUS
#error "VELTRANE_NO_BUS must name the bus address that cannot be reached"
#endif

namespace e2e {

namespace {
// The header keeps the display as a void pointer, so the methods below get the Xlib type back
// through this cast.
Display* dpy(void* d) { return static_cast<Display*>(d); }

// Xlib's default handler ends the process on a protocol error. With this one a request on a window
// that has just gone fails by its return value instead, which geometry(), find_windows() and
// screenshot() test for.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// The pointers lead into the strings of `v`, so the vector must outlive them and stay unchanged
// until the exec. The closing null is how exec finds the end of the list.
std::vector<char*> c_strings(std::vector<std::string>& v) {
  std::vector<char*> out;
  out.reserve(v.size() + 1);
  for (auto& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}
}  // namespace

// Walks PATH entry by entry and skips empty ones. With "/usr/bin:/bin" the first colon is at 8, so
// "/usr/bin" is tried, then `start` is 9 and the last entry runs to the end of the string.
bool have_tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= p.size()) {
    const std::size_t end = p.find(':', start);
    const std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && ::access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// An empty result means that all of the tools are there. With both absent, {"Xvfb", "xprop"} gives
// "Xvfb, xprop", ready for a skip message.
std::string missing_tools(const std::vector<std::string>& names) {
  std::string missing;
  for (const auto& n : names)
    if (!have_tool(n)) missing += (missing.empty() ? "" : ", ") + n;
  return missing;
}

// ---- The environment ----

const std::string& no_bus() {
  static const std::string address = VELTRANE_NO_BUS;  // tests/CMakeLists.txt: the one CTest gives
  return address;
}

std::filesystem::path leak_suppressions() { return VELTRANE_LSAN_SUPPRESSIONS; }

const std::vector<std::string>& uninherited_names() {
  static const std::vector<std::string> names{"DISPLAY",
                                              "XAUTHORITY",
                                              "WAYLAND_DISPLAY",
                                              "XDG_RUNTIME_DIR",
                                              "DBUS_SESSION_BUS_ADDRESS",
                                              "DBUS_SYSTEM_BUS_ADDRESS",
                                              "DBUS_STARTER_ADDRESS",
                                              "DBUS_STARTER_BUS_TYPE"};
  return names;
}

// ---- Child ----

Child::Child(Child&& other) noexcept : pid_(other.pid_), status_(other.status_) { other.pid_ = -1; }

// The process held so far is stopped first, or it would run on with no owner. Clearing the other's
// pid keeps its destructor from stopping the process that has just moved here.
Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    stop();
    pid_ = other.pid_;
    status_ = other.status_;
    other.pid_ = -1;
  }
  return *this;
}

Child::~Child() { stop(); }

// Argument and environment lists are built before the fork, so the child makes only system calls
// until the exec. True means that the fork worked: a program that cannot be executed shows later
// as exit code 127. The pid is overwritten, so a process held from before must be stopped first.
bool Child::spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::filesystem::path& log, int keep_fd) {
  std::vector<std::string> args = argv, environment = env;
  // The "=" is part of the comparison, so that a variable whose name merely begins with `name`
  // does not count as given.
  const auto given = [&](const std::string& name) {
    return std::any_of(env.begin(), env.end(),
                       [&](const std::string& mine) { return mine.compare(0, name.size() + 1, name + "=") == 0; });
  };
  // Everything of this process's environment that the test does not set itself, but for what
  // ties a process to the caller's session.
  const auto& own = uninherited_names();
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (!given(name) && std::find(own.begin(), own.end(), name) == own.end()) environment.push_back(entry);
  }
  // Left unset, these would let a D-Bus library fall back to its default address and reach the
  // machine's real bus. A test that gives its own address keeps it.
  for (const char* bus : {"DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS"})
    if (!given(bus)) environment.push_back(std::string(bus) + "=" + no_bus());
  // The inherited entry is taken out before the new one goes in, since with two entries of one
  // name getenv finds the first.
  if (!given("LSAN_OPTIONS")) {
    std::erase_if(environment, [](const std::string& e) { return e.rfind("LSAN_OPTIONS=", 0) == 0; });
    environment.push_back("LSAN_OPTIONS=suppressions=" + leak_suppressions().string());
  }
  auto arg_ptrs = c_strings(args);
  auto env_ptrs = c_strings(environment);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  // The child gets a process group of its own, so a Ctrl-C at the tests' terminal is not delivered
  // to it along with them. The parent alone goes on past this block, as the child either execs or
  // exits.
  if (pid == 0) {
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    // Appending lets several programs, or one started again, share a log without overwriting each
    // other. Output and errors go through the same open file, so they stay in the order they were
    // written.
    if (!log.empty()) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      ::dup2(out, 1);
      ::dup2(out, 2);
    } else {
      const int out = ::open("/dev/null", O_WRONLY);
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    // Without this the child would inherit the harness's X connection and pipe ends, and a pipe's
    // reader sees no end of file while any process holds the write end. `keep_fd` is spared for a
    // server that reports its display number on it.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != keep_fd) ::close(fd);
    ::execvpe(arg_ptrs[0], arg_ptrs.data(), env_ptrs.data());
    ::_exit(127);
  }
  pid_ = pid;
  // A status left from an earlier run would otherwise be returned by wait_status() as that of the
  // new process.
  status_.reset();
  return true;
}

// A zero timeout still makes one waitpid call. If the process has ended, that call reaps it and
// stores the status, so a later wait_exit() can still tell the result, though the pid is no longer
// held.
bool Child::running() { return pid_ > 0 && !wait_exit(milliseconds(0)); }

// Folds both kinds of ending into one number as shells do: an end by SIGTERM, signal 15, gives
// 143. A caller that must tell a signal from an ordinary exit code needs wait_status(). No value
// means that the time ran out or that no process was ever held.
std::optional<int> Child::wait_exit(milliseconds timeout) {
  const auto status = wait_status(timeout);
  if (!status) return std::nullopt;
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

// A process can be reaped only once, so the status is stored and handed out again on later calls.
// Dropping the pid at the same moment matters too: the system may reuse the number, and stop()
// must not signal a stranger.
std::optional<int> Child::wait_status(milliseconds timeout) {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  const auto end = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      status_ = status;
      pid_ = -1;
      return status_;
    }
    // The deadline is tested after waitpid, so even a timeout of zero looks once.
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(5));
  }
}

// Asks by SIGTERM, gives two seconds, then forces the end by SIGKILL. Both waits go through
// wait_status(), so the way it ended can still be read afterwards. Calling it twice, or with
// nothing spawned, does nothing.
void Child::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!wait_exit(milliseconds(2000))) {
    ::kill(pid_, SIGKILL);
    wait_exit(milliseconds(2000));
  }
  pid_ = -1;
}

// Takes out each earlier entry of the name before adding the new one; with the old one still in
// front, getenv in the child would find that.
void set_env(std::vector<std::string>& env, const std::string& name, const std::string& value) {
  const std::string prefix = name + "=";
  std::erase_if(env, [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; });
  env.push_back(prefix + value);
}

// Returns the exit code in wait_exit()'s form, or -1 when there is no temporary file, no fork or
// no end in time. `output` receives standard output and errors together, even after a timeout; the
// process is then stopped by the destructor of `c`.
int run(const std::vector<std::string>& argv, const std::vector<std::string>& env, milliseconds timeout,
        std::string* output) {
  char name[] = "/tmp/veltrane-e2e-run-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return -1;
  ::close(fd);
  Child c;
  if (!c.spawn(argv, env, name)) return -1;
  const auto status = c.wait_exit(timeout);
  if (output) {
    std::ifstream in(name);
    output->assign(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove(name);
  return status ? *status : -1;
}

// ---- XServer ----

XServer::XServer() {
  // mkdtemp writes the unique name into the string itself and makes the folder for the owner
  // alone. If it fails, home_ stays empty, and the destructor then removes nothing.
  std::string pattern = (std::filesystem::temp_directory_path() / "veltrane-e2e-x-XXXXXX").string();
  if (::mkdtemp(pattern.data())) {
    home_ = pattern;
    std::error_code ec;
    std::filesystem::create_directory(home_ / "runtime", ec);
    std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all, ec);
  }
}

// Clients go before the server they depend on, and the folder goes last because the window
// manager's log and the runtime folder of these processes lie in it.
XServer::~XServer() {
  wm_.stop();
  if (xdisplay_) XCloseDisplay(dpy(xdisplay_));
  server_.stop();
  std::error_code ec;
  if (!home_.empty()) std::filesystem::remove_all(home_, ec);
}

// True means that the server has ended, also when it was not running to begin with. Afterwards
// there is no connection, so the methods that talk to the display must not be called until
// connect() has succeeded.
bool XServer::kill_server(int signal, milliseconds timeout) {
  // Our own Xlib connection would end this process on its next request to a dead server.
  if (xdisplay_) XCloseDisplay(dpy(xdisplay_));
  xdisplay_ = nullptr;
  if (!server_.running()) return true;
  ::kill(server_.pid(), signal);
  return server_.wait_exit(timeout).has_value();
}

// Takes over the read end of the pipe and closes it on each way out. The text may come in pieces,
// so it is gathered up to the newline: "99\n" becomes ":99".
bool XServer::wait_for_display(int fd) {
  // The server writes its display number on the descriptor once it accepts clients.
  std::string number;
  const auto end = Clock::now() + milliseconds(20000);
  while (Clock::now() < end) {
    // Waiting in slices of 100 ms lets the loop notice a server that died at its start, instead of
    // sitting out the 20 seconds.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      char buf[32];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
      if (number.find('\n') != std::string::npos) break;
    }
    if (!server_.running()) break;
  }
  ::close(fd);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) return false;
  display_ = ":" + number;
  return connect();
}

bool XServer::connect() {
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return false;
  // Xlib has one error handler for the whole process, so this also covers connections that a test
  // opens for itself.
  XSetErrorHandler(ignore_x_errors);
  xdisplay_ = d;
  return true;
}

// With -displayfd the server picks a free display number itself, so tests running side by side do
// not collide. -noreset keeps its state, such as a painted root, when the last client leaves. The
// extra arguments come last, so "-listen tcp" can override the default here.
bool XServer::start_xvfb(int width, int height, const std::vector<std::string>& extra_args, int depth) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
  std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                "tcp",  "-noreset"};
  argv.insert(argv.end(), extra_args.begin(), extra_args.end());
  // The server inherits the write end under the same number that its argument names. The parent
  // closes its own copy right after, or the reader would never see the end of file when the server
  // dies early.
  const bool ok = server_.spawn(argv, env(), {}, fds[1]);
  ::close(fds[1]);
  if (!ok) {
    ::close(fds[0]);
    return false;
  }
  return wait_for_display(fds[0]);
}

// `workdir` must exist and be writable: the configuration, the server's log and its output go
// there. `why` tells a missing server or driver, or a failed start, in words fit for a skip
// message.
bool XServer::start_xorg_dummy(const std::filesystem::path& workdir, std::string& why) {
  if (!have_tool("Xorg")) {
    why = "Xorg is not installed";
    return false;
  }
  if (!std::filesystem::exists("/usr/lib/xorg/modules/drivers/dummy_drv.so")) {
    why = "the Xorg dummy driver is not installed";
    return false;
  }
  const auto conf = workdir / "dummy.conf";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before Xorg reads it. The flags keep the machine's real keyboards and mice out. The 3000 x
  // 1920 screen takes 22500 kB at 4 bytes a pixel, well within the VideoRam given.
  std::ofstream(conf) << R"(Section "ServerFlags"
  Option "DontVTSwitch" "true"
  Option "AllowMouseOpenFail" "true"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3000 1920
  EndSubSection
EndSection
)";
  int fds[2];
  if (::pipe(fds) != 0) return false;
  const bool ok = server_.spawn(
      {"Xorg", "-displayfd", std::to_string(fds[1]), "-config", conf.string(), "-configdir", workdir.string(),
       "-logfile", (workdir / "xorg.log").string(), "-noreset", "-nolisten", "tcp", "-novtswitch", "-sharevts"},
      env(), workdir / "xorg.out", fds[1]);
  ::close(fds[1]);
  if (!ok || !wait_for_display(fds[0])) {
    std::ifstream log(workdir / "xorg.out");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    // Only the tail is kept, where the fatal message stands: of 1000 characters the last 400, from
    // 600 on. The comparison keeps the unsigned subtraction from wrapping on a shorter text.
    why = "Xorg with the dummy driver did not start: " + text.substr(text.size() > 400 ? text.size() - 400 : 0);
    return false;
  }
  return true;
}

// Points the home and XDG folders into home_, so that programs started with it leave the user's
// own files alone. Sandbox::env() starts from this list and replaces the folders with its own.
std::vector<std::string> XServer::env() const {
  std::vector<std::string> e{"HOME=" + home_.string(),
                             "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
                             "XDG_CACHE_HOME=" + (home_ / ".cache").string(),
                             "XDG_DATA_HOME=" + (home_ / ".local/share").string(),
                             "XDG_STATE_HOME=" + (home_ / ".local/state").string(),
                             "XDG_RUNTIME_DIR=" + (home_ / "runtime").string(),
                             "DBUS_SESSION_BUS_ADDRESS=" + no_bus()};
  if (!display_.empty()) e.push_back("DISPLAY=" + display_);  // not for the server itself
  return e;
}

bool XServer::window_manager_running() {
  Display* d = dpy(xdisplay_);
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format,
                                     &items, &after, &data);
  // For a property that does not exist the call succeeds too, with no items, so the count has to
  // be tested as well.
  const bool running = got == Success && data && items == 1;
  if (data) XFree(data);
  return running;
}

// A started process is not yet a working window manager. Waiting for its property on the root
// keeps a test from mapping windows before there is anyone to manage them.
bool XServer::start_openbox() {
  if (!wm_.spawn({"openbox", "--sm-disable"}, env(), home_ / "openbox.log")) return false;
  return wait_until([&] { return window_manager_running(); }, milliseconds(10000));
}

// True when the keyboard focus is on `top` or on a window inside it, found by climbing from the
// focus through the parents.
bool XServer::focus_in(unsigned long top) {
  Display* d = dpy(xdisplay_);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  // In this mode keys go to whatever top-level window is under the pointer, so that window stands
  // in for the focus. Over the bare root `child` is 0, the loop below does not run, and the answer
  // is false.
  if (focus == PointerRoot) {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    focus = child;
  }
  // Up from the focus to the root: `top` or a window manager's frame around it.
  for (Window w = focus; w != 0 && w != PointerRoot;) {
    if (w == top) return true;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (w == root) break;
    w = parent;
  }
  return false;
}

// X has no query for a grab, so this tries one: AlreadyGrabbed means that another client holds the
// keyboard. A grab that succeeds is released at once, and the XSync makes sure the server has
// handled the release before the caller goes on.
bool XServer::keyboard_grabbed() {
  Display* d = dpy(xdisplay_);
  const int got = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
  if (got == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
  XSync(d, False);
  return got == AlreadyGrabbed;
}

// The same probe as keyboard_grabbed(), for the pointer; the event mask is 0 because no events are
// wanted.
bool XServer::pointer_grabbed() {
  Display* d = dpy(xdisplay_);
  const int got =
      XGrabPointer(d, DefaultRootWindow(d), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  if (got == GrabSuccess) XUngrabPointer(d, CurrentTime);
  XSync(d, False);
  return got == AlreadyGrabbed;
}

// Each picture is compared with the last different one, not with the first, so returning to an
// earlier picture counts as a change. Several changes between two looks count as one.
bool XServer::wait_for_changes(int x, int y, int width, int height, int times, milliseconds timeout,
                               const std::function<bool()>& stop) {
  Pixels last = screenshot(x, y, width, height);
  int seen = 0;
  return wait_until(
      [&] {
        // A stop also ends the wait with true, so a caller that passes one must check for itself
        // which of the two happened. An empty function is allowed.
        if (stop && stop()) return true;
        Pixels now = screenshot(x, y, width, height);
        if (now.rgb != last.rgb) {
          ++seen;
          last = std::move(now);
        }
        return seen >= times;
      },
      timeout);
}

// Reads the root with the windows that lie on it. The area must be inside the screen: otherwise
// the server refuses, and the result has no pixels and zero width and height. Pixels are stored
// row by row, so in a picture 640 wide, column 2 of row 1 is at index 642.
Pixels XServer::screenshot(int x, int y, int width, int height) {
  Display* d = dpy(xdisplay_);
  XSync(d, False);
  Pixels p;
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (!image) return p;
  p.width = width;
  p.height = height;
  p.rgb.resize(static_cast<std::size_t>(width) * height);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      p.rgb[static_cast<std::size_t>(row) * width + col] =
          static_cast<std::uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFFu;
  XDestroyImage(image);
  return p;
}

Pixels XServer::screenshot_with_import(const std::filesystem::path& png) {
  // The user's own tool, as a cross-check of what XGetImage reads; converted to raw RGB.
  const auto raw = png.string() + ".rgb";
  Pixels p;
  if (run({"import", "-window", "root", png.string()}, env(), milliseconds(30000)) != 0) return p;
  std::string size;
  if (run({"identify", "-format", "%w %h", png.string()}, env(), milliseconds(30000), &size) != 0) return p;
  if (run({"convert", png.string(), "-depth", "8", "rgb:" + raw}, env(), milliseconds(30000)) != 0) return p;
  int w = 0, h = 0;
  if (std::sscanf(size.c_str(), "%d %d", &w, &h) != 2) return p;
  std::ifstream in(raw, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  // Three bytes a pixel are expected, 921600 for 640 x 480. Any other length means that the two
  // tools disagree about the image, and the empty result tells the caller so.
  if (bytes.size() != static_cast<std::size_t>(w) * h * 3) return p;
  p.width = w;
  p.height = h;
  p.rgb.resize(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < p.rgb.size(); ++i)
    p.rgb[i] = (std::uint32_t{bytes[3 * i]} << 16) | (std::uint32_t{bytes[3 * i + 1]} << 8) | bytes[3 * i + 2];
  std::filesystem::remove(raw);
  return p;
}

void XServer::save_png(const Pixels& p, const std::filesystem::path& file) {
  // Through ImageMagick from a raw dump, for a person to look at when a test fails.
  const auto raw = file.string() + ".rgb";
  {
    // The inner block closes the stream, so all the bytes are in the file before convert opens it.
    // Each pixel goes out as red, green, blue: 0x123456 is written as 0x12, 0x34, 0x56.
    std::ofstream out(raw, std::ios::binary);
    for (std::uint32_t v : p.rgb) {
      const char px[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
      out.write(px, 3);
    }
  }
  run({"convert", "-size", std::to_string(p.width) + "x" + std::to_string(p.height), "-depth", "8", "rgb:" + raw,
       file.string()},
      env(), milliseconds(30000));
  std::filesystem::remove(raw);
}

void XServer::paint_root(std::uint32_t rgb) {
  Display* d = dpy(xdisplay_);
  // Setting the background changes nothing on the screen by itself; it is the clearing that paints
  // it.
  XSetWindowBackground(d, DefaultRootWindow(d), rgb);
  XClearWindow(d, DefaultRootWindow(d));
  XSync(d, False);
}

// With `override_redirect` a window manager leaves the window alone, so position and size stay as
// given. Without it mapping may pass through the manager and take a while, hence the wait. The id
// is returned after five seconds even if the window is still not viewable.
unsigned long XServer::create_window(int x, int y, int width, int height, std::uint32_t rgb, bool override_redirect) {
  Display* d = dpy(xdisplay_);
  XSetWindowAttributes a{};
  a.background_pixel = rgb;
  a.override_redirect = override_redirect ? True : False;
  const Window w =
      XCreateWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
  XStoreName(d, w, "veltrane-e2e-host");
  XMapRaised(d, w);
  XSync(d, False);
  wait_until(
      [&] {
        auto g = geometry(w);
        return g && g->viewable;
      },
      milliseconds(5000));
  return w;
}

void XServer::unmap_window(unsigned long w) {
  XUnmapWindow(dpy(xdisplay_), w);
  XSync(dpy(xdisplay_), False);
}

void XServer::destroy_window(unsigned long w) {
  XDestroyWindow(dpy(xdisplay_), w);
  XSync(dpy(xdisplay_), False);
}

// Searches the whole tree, since a window manager puts a program's window inside a frame of its
// own. The title must match exactly, unmapped windows are found too, and a parent comes before its
// children.
std::vector<unsigned long> XServer::find_windows(const std::string& title) {
  Display* d = dpy(xdisplay_);
  std::vector<unsigned long> found;
  std::function<void(Window)> walk = [&](Window parent) {
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window may vanish between being listed and being asked; its branch is then passed over.
    if (!XQueryTree(d, parent, &root, &up, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) {
      char* name = nullptr;
      if (XFetchName(d, children[i], &name) && name) {
        if (title == name) found.push_back(children[i]);
        XFree(name);
      }
      walk(children[i]);
    }
    if (children) XFree(children);
  };
  walk(DefaultRootWindow(d));
  return found;
}

// Gives the names of the atoms in a property, at most 1024 of them, and an empty list when the
// property is absent or holds another type.
std::vector<std::string> XServer::atom_list(unsigned long w, const std::string& property) {
  Display* d = dpy(xdisplay_);
  std::vector<std::string> names;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, property.c_str(), False), 0, 1024, False, XA_ATOM, &type, &format, &count,
                         &after, &data) != Success ||
      !data)
    return names;
  if (type == XA_ATOM && format == 32) {
    // Xlib hands out items of format 32 as C longs, which are 8 bytes wide on 64-bit Linux. Atom
    // is an unsigned long and fits that; a 32-bit type would read the wrong items.
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      if (char* name = XGetAtomName(d, atoms[i])) {
        names.emplace_back(name);
        XFree(name);
      }
    }
  }
  XFree(data);
  return names;
}

// Sends the request to the root, where a window manager listens, with the window named inside the
// event. Both directions go in one message. On return the manager may not have acted yet, so the
// caller has to wait for the new geometry.
void XServer::request_maximize(unsigned long w) {
  Display* d = dpy(xdisplay_);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;  // add
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  e.xclient.data.l[2] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  e.xclient.data.l[3] = 1;  // from an application
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(d, False);
}

// Call it only once the server has started: the file name takes the display number without its
// colon, and substr(1) throws on an empty string. With the process id beside it, tests running at
// once do not share a file.
bool XServer::merge_resources(const std::string& lines) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("veltrane-resources-" + std::to_string(::getpid()) + "-" + display_.substr(1) + ".txt");
  {
    std::ofstream out(file);
    out << lines << "\n";
  }
  const int status = run({"xrdb", "-nocpp", "-merge", file.string()}, env(), milliseconds(10000));
  std::filesystem::remove(file);
  return status == 0;
}

std::optional<XServer::Geometry> XServer::geometry(unsigned long w) {
  Display* d = dpy(xdisplay_);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a)) return std::nullopt;
  Geometry g;
  Window child = 0;
  // The position in the attributes is relative to the parent, which may be a manager's frame.
  // Translating the window's own corner gives its place on the root, as screenshot() counts it.
  XTranslateCoordinates(d, w, a.root, 0, 0, &g.x, &g.y, &child);
  g.width = a.width;
  g.height = a.height;
  g.viewable = a.map_state == IsViewable;
  return g;
}

// Counts the cursor's pixels that are not fully transparent, so 0 means a hidden cursor and -1
// that it cannot be told. The alpha value is in bits 24 to 31 of each pixel.
int XServer::cursor_visible_pixels() {
#ifndef VELTRANE_E2E_XFIXES
  return -1;
#else
  Display* d = dpy(xdisplay_);
  XFixesCursorImage* image = XFixesGetCursorImage(d);
  if (!image) return -1;
  int visible = 0;
  for (int i = 0; i < image->width * image->height; ++i)
    if ((image->pixels[i] >> 24) & 0xFF) ++visible;
  XFree(image);
  return visible;
#endif
}

// ---- Sandbox ----

Sandbox::Sandbox() {
  // The random part keeps several sandboxes of one process apart, which the process id alone would
  // not do.
  std::random_device rd;
  root_ = std::filesystem::temp_directory_path() /
          ("veltrane-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(rd() % 1000000));
  std::filesystem::create_directories(config());
  std::filesystem::create_directories(runtime());
  std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
}

Sandbox::~Sandbox() {
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

// Writes the file anew on each call, so the values of an earlier call are gone and all that a test
// needs must be passed together.
void Sandbox::store_settings(const std::vector<std::pair<std::string, std::string>>& values) {
  std::filesystem::create_directories(config() / "veltrane");
  std::ofstream out(config() / "veltrane" / "registry.ini");
  out << '[' << expected::settings_key << "]\n";
  for (const auto& [name, value] : values) out << name << "=" << value << "\n";
}

// Takes DISPLAY and the bus address from the server's list, so the server must be started before
// this is called.
std::vector<std::string> Sandbox::env(const XServer& x) const {
  std::vector<std::string> e = x.env();
  set_env(e, "XDG_CONFIG_HOME", config().string());
  set_env(e, "XDG_RUNTIME_DIR", runtime().string());
  set_env(e, "HOME", root_.string());
  set_env(e, "XDG_CACHE_HOME", (root_ / "cache").string());
  set_env(e, "XDG_DATA_HOME", (root_ / "data").string());
  set_env(e, "XDG_STATE_HOME", (root_ / "state").string());
  set_env(e, "TMPDIR", root_.string());  // where the lock's private folder goes without a runtime folder
  return e;
}

std::filesystem::path program() { return VELTRANE_PROGRAM; }
std::filesystem::path dialogs_program() { return VELTRANE_DIALOGS_PROGRAM; }

// A file that does not exist reads as an empty string, so a log can be looked at before its
// program has written it.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::filesystem::path artifact(const std::string& name) {
  // The folder is under the working directory and not in a sandbox, so the pictures outlast the
  // test that took them.
  const auto dir = std::filesystem::current_path() / "e2e-screenshots";
  std::filesystem::create_directories(dir);
  return dir / name;
}

// Finds the base units by trying each value from 1 to 199, as pixels are units x base / 4 across
// and / 8 down, rounded. For 200 x 100 units shown at 350 x 163 pixels, 7 fits across, (1400 + 2)
// / 4 = 350, and 13 down, (1300 + 4) / 8 = 163. Where nothing fits, the field keeps its initial
// value.
DialogUnits units_of_dialog(int width, int height, int units_w, int units_h) {
  DialogUnits u;
  for (int b = 1; b < 200; ++b) {
    if ((units_w * b + 2) / 4 == width) u.base_x = b;
    if ((units_h * b + 4) / 8 == height) u.base_y = b;
  }
  return u;
}

}  // namespace e2e
