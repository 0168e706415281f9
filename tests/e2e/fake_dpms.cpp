// Preloaded into the program under test where the X server has no DPMS (Xvfb, and the Xorg
// dummy driver here): answers the program's DPMS questions as a server with DPMS would, the
// power level read from the file named by VELTRANE_FAKE_DPMS ("off", else on), which the
// test writes where `xset dpms force` would set the level. Nothing else of Xlib changes.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {
bool display_off() {
  const char* file = std::getenv("VELTRANE_FAKE_DPMS");
  std::string level;
  if (file) std::ifstream(file) >> level;
  return level == "off";
}
}  // namespace

extern "C" {

Bool XQueryExtension(Display* d, _Xconst char* name, int* opcode, int* event, int* error) {
  static const auto real =
      reinterpret_cast<Bool (*)(Display*, const char*, int*, int*, int*)>(dlsym(RTLD_NEXT, "XQueryExtension"));
  if (name && std::strcmp(name, "DPMS") == 0) {
    *opcode = 250;  // never sent: every DPMS call of the program is answered here
    *event = 0;
    *error = 0;
    return True;
  }
  return real(d, name, opcode, event, error);
}

Bool DPMSCapable(Display* /*d*/) { return True; }

Status DPMSInfo(Display* /*d*/, CARD16* level, BOOL* enabled) {
  *level = display_off() ? DPMSModeOff : DPMSModeOn;
  *enabled = True;
  return 1;
}
}
