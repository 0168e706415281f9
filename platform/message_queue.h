// The program's message queue, for a backend that keeps it itself (the Win32 backend uses
// the system's): first in, first out; a peek leaves the message queued.
#pragma once

#include <cstddef>
#include <deque>

#include "platform/backend.h"

namespace platform {

class MessageQueue {
 public:
  bool peek(Message& out) const {
    if (queue_.empty()) return false;
    out = queue_.front();
    return true;
  }
  bool take(Message& out) {
    if (!peek(out)) return false;
    queue_.pop_front();
    return true;
  }
  void post(const Message& m) { queue_.push_back(m); }
  bool empty() const { return queue_.empty(); }
  std::size_t size() const { return queue_.size(); }
  void clear() { queue_.clear(); }

 private:
  std::deque<Message> queue_;
};

}  // namespace platform
