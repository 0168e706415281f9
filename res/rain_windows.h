// The templates of the two windows that show the rain.
#pragma once

#include "res/resources.h"

namespace res {
extern const DialogTemplate kSaverWindowTemplate;
extern const DialogTemplate kPreviewWindowTemplate;
}  // namespace res
