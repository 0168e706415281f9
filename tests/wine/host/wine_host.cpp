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
//   wine_host resources FILE                          print string 1 and the version block of the
//                                                     program FILE as the system reads them
//   wine_host dpi-change TITLE DPI X Y W H            send TITLE the system's WM_DPICHANGED for
//                                                     DPI with the suggested rectangle X, Y, W x H
//   wine_host fits TITLE FACE POINTS DPI              print "id|text|text width|room|text height|
//                                                     height" for each visible control with a text
//                                                     inside TITLE, in pixels, the text measured in
//                                                     FACE at POINTS at DPI
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
  RECT c{};
  GetClientRect(w, &c);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  std::printf("found visible=%d zoomed=%d iconic=%d topmost=%d rect=%ld,%ld,%ld,%ld client=%ld,%ld,%ld,%ld\n",
              IsWindowVisible(w) ? 1 : 0, IsZoomed(w) ? 1 : 0, IsIconic(w) ? 1 : 0, (ex & WS_EX_TOPMOST) ? 1 : 0,
              r.left, r.top, r.right, r.bottom, origin.x, origin.y, origin.x + c.right, origin.y + c.bottom);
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

// The manifest as the loader reads it when the program starts: an activation context made from
// resource 1 (a manifest it rejects keeps the program from starting at all), and its settings.
void print_manifest_settings(const char* file) {
  ACTCTXA context{};
  context.cbSize = sizeof context;
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = file;
  context.lpResourceName = MAKEINTRESOURCEA(1);
  HANDLE handle = CreateActCtxA(&context);
  if (handle == INVALID_HANDLE_VALUE) {
    std::printf("manifest=rejected\n");
    return;
  }
  std::printf("manifest=accepted\n");
  const struct {
    const char* name;
    const wchar_t* space;
    const wchar_t* setting;
  } settings[] = {{"dpiAware", L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"},
                  {"dpiAwareness", L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"}};
  for (const auto& setting : settings) {
    wchar_t value[128] = {};
    SIZE_T written = 0;
    if (QueryActCtxSettingsW(0, handle, setting.space, setting.setting, value, 127, &written))
      std::printf("%s=%ls\n", setting.name, value);
  }
  ReleaseActCtx(handle);
}

// String 1 (the name the screen-saver list shows) and the version block, read the way the
// system reads them from a program that is not running.
int resources(const char* file) {
  HMODULE module = LoadLibraryExA(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 1;
  char name[256] = {};
  LoadStringA(module, 1, name, sizeof name);
  FreeLibrary(module);
  std::printf("string1=%s\n", name);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(file, &ignored);
  if (size == 0) return 1;
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(file, 0, size, block.data())) return 1;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
    std::printf("fileversion=%lu.%lu.%lu.%lu\n", static_cast<unsigned long>(HIWORD(fixed->dwFileVersionMS)),
                static_cast<unsigned long>(LOWORD(fixed->dwFileVersionMS)),
                static_cast<unsigned long>(HIWORD(fixed->dwFileVersionLS)),
                static_cast<unsigned long>(LOWORD(fixed->dwFileVersionLS)));
  }
  print_manifest_settings(file);
  for (const char* key : {"ProductName", "FileDescription", "FileVersion", "ProductVersion", "OriginalFilename"}) {
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + key;
    char* value = nullptr;
    if (VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) && value)
      std::printf("%s=%s\n", key, value);
  }
  return 0;
}

// The width a control's text needs in the dialog's font (FACE at POINTS, made at DPI: a font
// handle of another process cannot be used here), and the room the control has for it: its
// client width, less the box of a check box.
struct Fit {
  HFONT font;
  int dpi;
};

BOOL CALLBACK print_fit(HWND child, LPARAM lparam) {
  const Fit& fit = *reinterpret_cast<const Fit*>(lparam);
  char text[512] = {};
  DWORD_PTR length = 0;
  SendMessageTimeoutA(child, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 2000, &length);
  if (text[0] == 0 || !IsWindowVisible(child)) return TRUE;
  char class_name[64] = {};
  GetClassNameA(child, class_name, sizeof class_name);
  if (std::strcmp(class_name, "Edit") == 0 || std::strcmp(class_name, "ComboBox") == 0) return TRUE;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, fit.font);
  SIZE need{};
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &need);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  RECT r{};
  GetClientRect(child, &r);
  long room = r.right - r.left;
  const LONG kind = GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK;
  if (std::strcmp(class_name, "Button") == 0 && (kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX)) {
    // The box: 13 pixels at 96 DPI, and a gap of 4 before the text.
    room -= MulDiv(13 + 4, fit.dpi, 96);
  }
  std::printf("%d|%s|%ld|%ld|%ld|%ld\n", GetDlgCtrlID(child), text, static_cast<long>(need.cx), room,
              static_cast<long>(need.cy), static_cast<long>(r.bottom - r.top));
  return TRUE;
}

int fits(const char* title, const char* face, int points, int dpi) {
  HWND w = FindWindowA(nullptr, title);
  if (!w) return 1;
  LOGFONTA font{};
  font.lfHeight = -MulDiv(points, dpi, 72);
  font.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  Fit fit{CreateFontIndirectA(&font), dpi};
  if (!fit.font) return 1;
  EnumChildWindows(w, print_fit, reinterpret_cast<LPARAM>(&fit));
  DeleteObject(fit.font);
  return 0;
}

// The message carries a pointer to the suggested rectangle, so the rectangle is written into
// the receiving process, as the system does.
int dpi_change(const char* title, int dpi, int x, int y, int w, int h) {
  HWND target = FindWindowA(nullptr, title);
  if (!target) return 1;
  DWORD pid = 0;
  GetWindowThreadProcessId(target, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ, FALSE, pid);
  if (!process) return 1;
  const RECT suggested{x, y, x + w, y + h};
  void* remote = VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  bool sent = false;
  if (remote && WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr)) {
    DWORD_PTR result = 0;
    sent = SendMessageTimeoutA(target, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote),
                               SMTO_NORMAL, 5000, &result) != 0;
  }
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return sent ? 0 : 1;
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
  if (argc == 8 && std::strcmp(argv[1], "dpi-change") == 0)
    return dpi_change(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                      std::atoi(argv[7]));
  if (argc == 3 && std::strcmp(argv[1], "resources") == 0) return resources(argv[2]);
  if (argc == 6 && std::strcmp(argv[1], "fits") == 0)
    return fits(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  std::fprintf(stderr,
               "usage: wine_host preview FILE SECONDS [HIDE_AFTER_MS] | state TITLE | minimize TITLE |\n"
               "                 post TITLE MESSAGE [WPARAM] | texts TITLE | send TITLE CHILD MESSAGE |\n"
               "                 resources FILE | dpi-change TITLE DPI X Y W H |\n"
               "                 fits TITLE FACE POINTS DPI | focus TITLE\n");
  return 2;
}
