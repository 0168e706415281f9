// Splitting the program name off the raw command line.
#include "platform/win32/command_line.h"

namespace platform::win32 {
namespace {
bool blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::string arguments_after_program(std::string_view command_line) {
  std::size_t i = 0;
  const std::size_t n = command_line.size();
  if (i < n && command_line[i] == '"') {
    ++i;
    while (i < n && command_line[i] != '"') ++i;
    if (i < n) ++i;  // the closing quote
  }
  // An unquoted name, or whatever sticks to a quoted one, runs to the first blank.
  while (i < n && !blank(command_line[i])) ++i;
  while (i < n && blank(command_line[i])) ++i;
  return std::string(command_line.substr(i));
}

}  // namespace platform::win32
