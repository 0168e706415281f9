// The application object and the framework's entry.
#include "framework/cwinapp.h"

#include "platform/backend.h"

namespace {
CWinApp* the_app = nullptr;

std::string base_name(const char* path) {
  std::string p = path ? path : "";
  const auto slash = p.find_last_of("/\\");
  if (slash != std::string::npos) p = p.substr(slash + 1);
  const auto dot = p.find_last_of('.');
  if (dot != std::string::npos && dot > 0) p = p.substr(0, dot);
  return p;
}
}  // namespace

CWinApp::CWinApp(const char* app_name) : previous_(the_app) {
  the_app = this;
  if (app_name) set_app_name(app_name);
}

CWinApp::~CWinApp() {
  if (the_app == this) the_app = previous_;
}

void CWinApp::set_command_line(std::string text) {
  command_line_ = std::move(text);
  m_lpCmdLine = command_line_.c_str();
}

void CWinApp::set_app_name(std::string name) {
  app_name_ = std::move(name);
  m_pszAppName = app_name_.c_str();
}

CWinApp* AfxGetApp() { return the_app; }

int afx_main(int argc, char** argv) {
  platform::backend().start(argc, argv);
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  app->set_command_line(line);
  if (!app->m_pszAppName || !*app->m_pszAppName) app->set_app_name(base_name(argc > 0 ? argv[0] : ""));
  // The application has no main window, so the framework's message loop would end at once:
  // the process ends here, with the status InitInstance decided.
  return app->InitInstance();
}
