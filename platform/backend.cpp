// Defaults shared by the backends.
#include "platform/backend.h"

#include "res/resources.h"

namespace platform {

std::span<const std::uint8_t> Backend::find_bitmap(int id) { return res::bitmap_resource(id); }

}  // namespace platform
