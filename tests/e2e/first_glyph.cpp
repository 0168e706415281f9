// Measuring aid: runs a command and reports how long after its start the first pixel that
// is not black shows on the screen (the server's root started black, Xvfb -br), then
// waits for the command and ends with its status.
// Usage: first_glyph REPORT_FILE command [args...]; the report gets "pid N" at once and
// "first_glyph_ms T" (or "first_glyph_ms none" after 20 s) later.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

bool lit(const XImage* image) {
  for (int y = 0; y < image->height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(image->data + static_cast<long>(y) * image->bytes_per_line);
    for (int x = 0; x < image->width; ++x)
      if (row[x] & 0xFFFFFFu) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: first_glyph REPORT_FILE command [args...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d || !XShmQueryExtension(d)) {
    std::fprintf(stderr, "first_glyph: needs an X display with MIT-SHM\n");
    return 2;
  }
  const int screen = DefaultScreen(d);
  const int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
  XShmSegmentInfo info{};
  XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)), ZPixmap,
                                  nullptr, &info, static_cast<unsigned>(w), static_cast<unsigned>(h));
  info.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * h, IPC_CREAT | 0600);
  info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
  info.readOnly = False;
  XShmAttach(d, &info);
  XSync(d, False);
  shmctl(info.shmid, IPC_RMID, nullptr);

  FILE* report = std::fopen(argv[1], "w");
  if (!report) return 2;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  std::fprintf(report, "pid %d\n", static_cast<int>(child));
  std::fflush(report);
  bool seen = false, ended = false;
  int status = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    XShmGetImage(d, DefaultRootWindow(d), image, 0, 0, AllPlanes);
    if (lit(image)) {
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      std::fprintf(report, "first_glyph_ms %.1f\n", ms);
      seen = true;
      break;
    }
    if (waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!seen) std::fprintf(report, "first_glyph_ms none\n");
  std::fclose(report);
  XShmDetach(d, &info);
  XCloseDisplay(d);
  if (!ended && waitpid(child, &status, 0) != child) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
