// The entry of the Windows program: the framework's entry with the command line as the host
// wrote it after the program's name.
#include <windows.h>

#include <string>

#include "platform/win32/command_line.h"
#include "platform/win32/win32_backend.h"

// The framework's entry (framework/cwinapp.h, whose Win32-shaped names clash with <windows.h>).
int afx_main(int argc, char** argv);

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*command_line*/, int /*show*/) {
  platform::set_backend(platform::win32::win32());
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  // The arguments travel as one piece, so the framework hands them to the program unchanged.
  std::string arguments = platform::win32::arguments_after_program(GetCommandLineA());
  char* argv[3] = {path, arguments.data(), nullptr};
  return afx_main(arguments.empty() ? 1 : 2, argv);
}
