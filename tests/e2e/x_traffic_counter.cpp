// Preloaded into the program under test: counts what its Xlib connection does on the wire,
// beneath Xlib, where every request batch is one xcb_writev and every wait for a reply one
// xcb_wait_for_reply64 (XSync included). Each time the program renews its pass log
// (VELTRANE_QT_PASS_LOG, every hundred passes), a line with the pass count and the counters
// so far goes to VELTRANE_X_TRAFFIC_LOG.
#include <dlfcn.h>
#include <sys/uio.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct xcb_connection_t;
struct xcb_generic_error_t;

namespace {
std::atomic<unsigned long long> batches{0}, requests{0}, replies{0};

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {

int xcb_writev(xcb_connection_t* c, struct iovec* vector, int count, std::uint64_t sent) {
  static const auto real = next<int (*)(xcb_connection_t*, struct iovec*, int, std::uint64_t)>("xcb_writev");
  ++batches;
  requests += sent;
  return real(c, vector, count, sent);
}

void* xcb_wait_for_reply64(xcb_connection_t* c, std::uint64_t request, xcb_generic_error_t** e) {
  static const auto real =
      next<void* (*)(xcb_connection_t*, std::uint64_t, xcb_generic_error_t**)>("xcb_wait_for_reply64");
  ++replies;
  return real(c, request, e);
}

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e) {
  static const auto real =
      next<void* (*)(xcb_connection_t*, unsigned int, xcb_generic_error_t**)>("xcb_wait_for_reply");
  ++replies;
  return real(c, request, e);
}

int rename(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  const char* pass_log = std::getenv("VELTRANE_QT_PASS_LOG");
  const char* traffic_log = std::getenv("VELTRANE_X_TRAFFIC_LOG");
  if (pass_log && traffic_log && to && std::strcmp(to, pass_log) == 0) {
    unsigned long long passes = 0;
    if (FILE* in = std::fopen(from, "r")) {
      if (std::fscanf(in, "passes %llu", &passes) != 1) passes = 0;
      std::fclose(in);
    }
    if (FILE* out = std::fopen(traffic_log, "a")) {
      std::fprintf(out, "passes %llu batches %llu requests %llu replies %llu\n", passes, batches.load(),
                   requests.load(), replies.load());
      std::fclose(out);
    }
  }
  return real(from, to);
}

}  // extern "C"
