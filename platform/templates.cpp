// What a template says about the window made from it.
#include "platform/templates.h"

#include "platform/win32_codes.h"

namespace platform {

bool is_dialog(const DialogTemplate& t) {
  for (const ControlTemplate& c : t.controls)
    if (c.style & WS_TABSTOP) return true;
  return false;
}

}  // namespace platform
