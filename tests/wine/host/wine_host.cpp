// A small Windows program the end-to-end tests run next to the screen saver under Wine:
// it plays the host (a window with a preview area whose handle goes on the saver's command
// line) and looks at or changes other programs' windows by title.
//
//   wine_host preview OUT_FILE SECONDS [HIDE_AFTER_MS]  make the host window, write the preview
//                                                     area's handle, run; optionally hide the area
//   wine_host state TITLE                             print the state of the top-level window TITLE
//   wine_host minimize TITLE                          minimise it
//   wine_host post TITLE MESSAGE [WPARAM]             post a message (decimal id) to it
//   wine_host texts TITLE                             print "id|text|visible=.. enabled=.. rect=.."
//                                                     for each window inside it
//   wine_host send TITLE CHILD MESSAGE                send a message to the window titled CHILD
//                                                     inside TITLE (and wait for it to be handled)
//   wine_host focus TITLE                             print "foreground=.. focus=..": whether TITLE is
//                                                     the foreground window, and the control id of
//                                                     the keyboard focus in its thread (0: none)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

LRESULT CALLBACK host_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND) {
    // A flat grey, so the tests can tell the host's pixels from the rain's.
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(reinterpret_cast<HDC>(wparam), &r, brush);
    DeleteObject(brush);
    return 1;
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

int preview(const char* out_file, int seconds, int hide_after_ms) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = host_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "VeltraneTestHost";
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  RegisterClassA(&wc);
  HWND host = CreateWindowExA(0, wc.lpszClassName, "veltrane test host", WS_POPUP | WS_VISIBLE, 200, 150, 400, 300,
                              nullptr, nullptr, wc.hInstance, nullptr);
  // The preview area: a child at (40, 40), 152 x 112 pixels, as a display control panel has.
  HWND area = CreateWindowExA(0, wc.lpszClassName, "", WS_CHILD | WS_VISIBLE, 40, 40, 152, 112, host, nullptr,
                              wc.hInstance, nullptr);
  if (!host || !area) return 1;
  std::FILE* f = std::fopen(out_file, "w");
  if (!f) return 1;
  std::fprintf(f, "%lu\n", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(area)));
  std::fclose(f);
  const DWORD start = GetTickCount();
  bool hidden = false;
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    const DWORD elapsed = GetTickCount() - start;
    if (hide_after_ms >= 0 && !hidden && elapsed >= static_cast<DWORD>(hide_after_ms)) {
      ShowWindow(area, SW_HIDE);
      hidden = true;
    }
    if (elapsed >= static_cast<DWORD>(seconds) * 1000u) break;
    Sleep(10);
  }
  DestroyWindow(host);
  return 0;
}

int state(const char* title) {
  HWND w = FindWindowA(nullptr, title);
  if (!w) {
    std::printf("missing\n");
    return 1;
  }
  RECT r{};
  GetWindowRect(w, &r);
  const LONG ex = GetWindowLongA(w, GWL_EXSTYLE);
  std::printf("found visible=%d zoomed=%d iconic=%d topmost=%d rect=%ld,%ld,%ld,%ld\n", IsWindowVisible(w) ? 1 : 0,
              IsZoomed(w) ? 1 : 0, IsIconic(w) ? 1 : 0, (ex & WS_EX_TOPMOST) ? 1 : 0, r.left, r.top, r.right, r.bottom);
  return 0;
}

struct Search {
  const char* title;
  HWND found;
};

BOOL CALLBACK find_child(HWND child, LPARAM lparam) {
  auto* search = reinterpret_cast<Search*>(lparam);
  char text[512] = {};
  GetWindowTextA(child, text, sizeof text);
  if (std::strcmp(text, search->title) != 0) return TRUE;
  search->found = child;
  return FALSE;
}

BOOL CALLBACK print_text(HWND child, LPARAM) {
  // WM_GETTEXT: an edit control's text lives with the control, not in the window's caption.
  char text[512] = {};
  DWORD_PTR length = 0;
  SendMessageTimeoutA(child, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 2000, &length);
  RECT r{};
  GetWindowRect(child, &r);
  std::printf("%d|%s|visible=%d enabled=%d rect=%ld,%ld,%ld,%ld\n", GetDlgCtrlID(child), text,
              IsWindowVisible(child) ? 1 : 0, IsWindowEnabled(child) ? 1 : 0, r.left, r.top, r.right, r.bottom);
  return TRUE;
}

int focus(const char* title) {
  HWND w = FindWindowA(nullptr, title);
  if (!w) {
    std::printf("missing\n");
    return 1;
  }
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const bool got = GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info) != 0;
  std::printf("foreground=%d focus=%d\n", GetForegroundWindow() == w ? 1 : 0,
              got && info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "preview") == 0)
    return preview(argv[2], std::atoi(argv[3]), argc >= 5 ? std::atoi(argv[4]) : -1);
  if (argc == 3 && std::strcmp(argv[1], "state") == 0) return state(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "focus") == 0) return focus(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "minimize") == 0) {
    HWND w = FindWindowA(nullptr, argv[2]);
    return w && ShowWindow(w, SW_MINIMIZE) >= 0 ? 0 : 1;
  }
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "post") == 0) {
    HWND w = FindWindowA(nullptr, argv[2]);
    const WPARAM wparam = argc == 5 ? static_cast<WPARAM>(std::atoi(argv[4])) : 0;
    return w && PostMessageA(w, static_cast<UINT>(std::atoi(argv[3])), wparam, 0) ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "texts") == 0) {
    HWND w = FindWindowA(nullptr, argv[2]);
    if (!w) return 1;
    EnumChildWindows(w, print_text, 0);
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "send") == 0) {
    HWND w = FindWindowA(nullptr, argv[2]);
    if (!w) return 1;
    Search search{argv[3], nullptr};
    EnumChildWindows(w, find_child, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return 1;
    DWORD_PTR result = 0;
    SendMessageTimeoutA(search.found, static_cast<UINT>(std::atoi(argv[4])), 0, 0, SMTO_NORMAL, 3000, &result);
    return 0;
  }
  std::fprintf(stderr,
               "usage: wine_host preview FILE SECONDS [HIDE_AFTER_MS] | state TITLE | minimize TITLE |\n"
               "                 post TITLE MESSAGE [WPARAM] | texts TITLE | send TITLE CHILD MESSAGE |\n"
               "                 focus TITLE\n");
  return 2;
}
