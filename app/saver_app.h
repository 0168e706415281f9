// The application: the single-instance guard, the run modes and the whole run.
#pragma once

#include <string>

#include "framework/afx.h"

class CSaverApp : public CWinApp {
 public:
  CSaverApp() : CWinApp(nullptr) {}
  ~CSaverApp() override = default;
  BOOL InitInstance() override;
};

extern CSaverApp the_app;
extern CMutex instance_mutex;  // keeps a second full-screen saver out

// The index-th token (from 1) of text; "" when there is none. An empty delimiter set means "\r\n,; ".
std::string get_token(const std::string& text, int index, std::string delimiters);

// The run the command line asks for, read as the Windows program reads it: the first token
// /C, /P or /A (either slash or dash, any case; none at all is configuration), the second the
// host window's id in decimal.
struct RunRequest {
  bool configuration = false, preview = false, password = false;
  bool first_token_present = false;
  HWND host = 0;
  // Configuration and the password message show dialogs; the saver and the preview do not.
  bool shows_dialogs() const { return configuration || password; }
};
RunRequest read_run_request(const std::string& command_line);

// The text shown for the password-change request.
inline constexpr const char* kPasswordMessage = "Screensaver: for Windows 95 password change is not available.";
