// glibc keeps freed memory for later allocations; malloc_trim hands the free pages back.
#include "platform/posix/heap_give_back.h"

#include <malloc.h>

namespace platform::posix {

void HeapGiveBack::pass(std::uint32_t now) {
  if (!last_resize_) return;
  const std::uint32_t since = now - *last_resize_;
  if (since > kFollowMs) {
    last_resize_.reset();
    return;
  }
  if (since < kSettledMs || (last_give_back_ && now - *last_give_back_ < kEveryMs)) return;
  last_give_back_ = now;
  malloc_trim(0);
}

}  // namespace platform::posix
