// The Linux command line on any argument list and host variable: an accepted one asks for
// something consistent, a refused one says why in one line, and the same input always gives
// the same answer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/front_end_options.h"

namespace {
void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "front end options: %s\n", what);
  std::abort();
}

bool is_front_end_option(const std::string& a) {
  return a.rfind("--", 0) == 0 || a == "-root" || a == "-window" || a == "-window-id" || a == "-h";
}

bool is_decimal(const std::string& v) {
  std::size_t i = (!v.empty() && (v[0] == '-' || v[0] == '+')) ? 1 : 0;
  if (i == v.size()) return false;
  for (; i < v.size(); ++i)
    if (v[i] < '0' || v[i] > '9') return false;
  return true;
}
}  // namespace

// The input is NUL-separated: first XSCREENSAVER_WINDOW (a lone 0x01 byte: unset), then the
// arguments.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) pieces.emplace_back();
    else pieces.back() += static_cast<char>(data[i]);
  }
  const std::string variable = pieces.front();
  const std::vector<std::string> args(pieces.begin() + 1, pieces.end());
  const char* host_variable = variable == "\x01" ? nullptr : variable.c_str();

  const auto result = parse_front_end(args, host_variable);
  const auto again = parse_front_end(args, host_variable);
  check(result.index() == again.index(), "a different answer the second time");
  if (const auto* e = std::get_if<FrontEndError>(&result)) {
    check(!e->message.empty(), "refused without a reason");
    check(e->message.find('\n') == std::string::npos, "a reason of more than one line");
    return 0;
  }
  const FrontEndOptions& o = std::get<FrontEndOptions>(result);
  using Mode = FrontEndOptions::Mode;
  check(o.mode == Mode::table || o.mode_args.empty(), "run-mode arguments beside a mode of the front end");
  check(o.mode == Mode::hack || o.host_window == 0, "a host window outside hack mode");
  check(o.host_window <= 0xFFFFFFFFu, "a host window beyond 32 bits");
  check(o.mode != Mode::hack || o.host_window != 0 || !host_variable || !*host_variable, "the host's variable ignored");
  for (const auto& a : o.mode_args) check(!is_front_end_option(a), "a front-end option left for the table");
  for (const auto& s : o.settings) {
    check(find_setting(s.name) != nullptr, "an unknown setting");
    check(is_decimal(s.value), "a setting that is no decimal number");
  }
  return 0;
}
