// The templates of the two windows that show the rain.
#pragma once

#include "res/resources.h"

namespace res {
extern const fw::DialogTemplate kSaverWindowTemplate;
extern const fw::DialogTemplate kPreviewWindowTemplate;
}  // namespace res
