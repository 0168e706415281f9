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
extern CMutex instance_mutex;  // "VELTRANE_QZ48"

// The index-th token (from 1) of text; "" when there is none. An empty delimiter set means "\r\n,; ".
std::string get_token(std::string text, int index, std::string delimiters);

// The text shown for the password-change request.
inline constexpr const char* kPasswordMessage = "Screensaver: for Windows 95 password change is not available.";
