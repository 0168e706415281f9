// Template 112: the settings dialog shown above the rain in configuration mode.
#pragma once

#include "res/resources.h"

namespace res {
extern const fw::DialogTemplate kSettingsDialogTemplate;
}  // namespace res
