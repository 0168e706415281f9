// A display of its own that passes each client's connection through to a real X server, and
// can then refuse further requests: the clients' writes fail (EPIPE) while their reads wait,
// as on a connection that breaks while the client is sending, the case a dead server only
// gives now and then.
#pragma once

#include <poll.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace e2e {

class DisplayProxy {
 public:
  DisplayProxy() = default;
  DisplayProxy(const DisplayProxy&) = delete;
  DisplayProxy& operator=(const DisplayProxy&) = delete;
  ~DisplayProxy();

  // Listens as a free display number (claimed by its lock file, as X servers claim theirs)
  // and passes connections to the server of `server_display` (":N").
  bool start(const std::string& server_display);
  const std::string& display() const { return display_; }  // for the clients' DISPLAY
  // Every client connection, now and later, takes nothing more: the clients' next write fails.
  void refuse_requests();
  int connections_seen() const { return seen_.load(); }

 private:
  void run();
  std::vector<pollfd> poll_list() const;
  void accept_link();
  void pass_links(const std::vector<pollfd>& fds);

  std::string display_;
  std::string lock_path_;
  std::string server_path_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::atomic<bool> refusing_{false};
  std::atomic<int> seen_{0};
  std::vector<std::pair<int, int>> links_;  // client, server; only the thread touches them
};

}  // namespace e2e
