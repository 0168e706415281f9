// The program's resources, held once for every backend: dialog templates, the glyph
// sheet bitmaps and the icon. The program registers the table with the framework at start.
#pragma once

#include "framework/resources.h"
#include "res/resource_ids.h"

namespace res {

// The three templates and the two glyph sheets.
const fw::ResourceTable& program_resources();

}  // namespace res
