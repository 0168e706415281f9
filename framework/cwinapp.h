// The application object and the framework's entry.
#pragma once

#include <string>

#include "framework/win_types.h"

class CWinApp {
 public:
  explicit CWinApp(const char* app_name = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance() { return FALSE; }

  // The command line after the program name.
  const char* m_lpCmdLine = "";
  const char* m_pszAppName = "";

  // Framework use.
  void set_command_line(std::string text);
  void set_app_name(std::string name);

 private:
  std::string command_line_;
  std::string app_name_;
  CWinApp* previous_;  // the application object again once this one is gone
};

// The application object, set by its construction.
CWinApp* AfxGetApp();

// The framework's entry: takes the command line and the program name from argv, runs
// InitInstance once and returns what it returned as the process status (1: no application).
int afx_main(int argc, char** argv);
