// The application's whole run: the instance guard, the run mode from the command line,
// settings, the window, the run loop and the clean-up.
#include "app/saver_app.h"

#include "app/hack_mode.h"
#include "app/shell.h"
#include "settings/saver_settings.h"

std::string get_token(const std::string& text, int index, std::string delimiters) {
  if (text.empty()) return "";
  if (delimiters.empty()) delimiters = "\r\n,; ";
  std::string token;
  int count = 0;
  for (char c : text) {
    if (delimiters.find(c) == std::string::npos) {
      token += c;
      continue;
    }
    if (!token.empty()) {
      ++count;
      if (count == index) return token;
    }
    token.clear();
  }
  if (!token.empty() && count + 1 == index) return token;
  return "";
}

namespace {

// The handle as atoi reads it: a host passes a decimal window id.
HWND handle_from_text(const std::string& text) {
  const std::int32_t value = parse_int(text);
  return static_cast<HWND>(static_cast<std::uint32_t>(value));
}

}  // namespace

RunRequest read_run_request(const std::string& command_line) {
  RunRequest r;
  const std::string first = get_token(command_line, 1, "\r\n: ");
  if (first.empty()) {
    r.configuration = true;
    return r;
  }
  r.first_token_present = true;
  const std::string token = fw::ascii_upper(first);
  if (token == "/C" || token == "-C") r.configuration = true;
  else if (token == "/P" || token == "-P") r.preview = true;
  else if (token == "/A" || token == "-A") r.password = true;
  const std::string second = get_token(command_line, 2, "\r\n: ");
  r.host = second.empty() ? 0 : handle_from_text(second);
  return r;
}

BOOL CSaverApp::InitInstance() {
  // One process per host window, any number at once: no instance lock.
  if (hack_host != 0) return run_hack();
  instance_mutex.Lock(500);
  if (!instance_mutex.Lock(0)) {
    if (const HWND other = FindWindowA(nullptr, window_title.c_str())) {
      BringWindowToTop(other);
      ShowWindow(other, SW_SHOWMAXIMIZED);
    }
    return FALSE;
  }

  const RunRequest request = read_run_request(m_lpCmdLine ? m_lpCmdLine : "");
  const bool configuration_request = request.configuration, preview_request = request.preview;
  const bool password_request = request.password, first_token_present = request.first_token_present;
  HWND host = request.host;

  if (password_request) {
    AfxMessageBox(kPasswordMessage, MB_OK);
    return 2;
  }

  if (!first_token_present || configuration_request || (GetAsyncKeyState(VK_SHIFT) & 0x8000)) {
    config_mode = 1;
    host = 0;
  }

  drain_messages();
  load_settings();

  if (preview_request && host != 0) open_preview_window(host);
  else open_saver_window();

  // A window that cannot be made (a preview id that is not a window): end quietly.
  if (!current_window || !IsWindow(current_window->GetSafeHwnd())) {
    instance_mutex.Unlock();
    return FALSE;
  }

  current_window->SetWindowText(window_title.c_str());
  update_geometry();
  prepare_surface();
  GetCursorPos(&start_cursor);
  run_loop();
  close_window();
  instance_mutex.Unlock();
  return FALSE;
}
