/*
 * Stands between X clients and an X server as one more local display: it claims a free display
 * number, listens there, and pairs each client it accepts with a connection of its own to the real
 * server. One thread polls all the sockets, copies bytes and descriptors both ways, and alone
 * changes the list of links while it runs. The owner steers that thread through a pipe: one byte
 * makes it refuse requests, another ends it. The destructor joins the thread before closing what
 * is left.
 */
#include "display_proxy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace e2e {

namespace {

// Clients try the abstract name first on Linux; listening there alone leaves no file behind.
bool bind_abstract(int fd, const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The extra byte is the leading zero that marks an abstract name; it is already there because
  // the address is zero-initialised.
  if (name.size() + 1 > sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  // Every byte counted here belongs to an abstract name, so the length must stop at its last
  // character: the 19 of /tmp/.X11-unix/X300 give the offset of sun_path + 20. Passing the whole
  // structure would bind a different, zero-padded name.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

int connect_path(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Passes what `from` has to `to`, with the descriptors sent along (shared memory, fences:
// the X protocol hands them over the socket); false once `from` has ended.
bool pass(int from, int to) {
  constexpr std::size_t kMostFds = 16;
  char buffer[65536];
  alignas(cmsghdr) char control[CMSG_SPACE(kMostFds * sizeof(int))];
  iovec in{buffer, sizeof buffer};
  msghdr message{};
  message.msg_iov = &in;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t n = ::recvmsg(from, &message, MSG_CMSG_CLOEXEC);
  // Zero bytes means the peer has closed. An interrupted or empty read is no end, so the link
  // stays and the next poll tries again.
  if (n <= 0) return n < 0 && (errno == EINTR || errno == EAGAIN);
  std::vector<int> fds;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
      // The header's own size is taken off first: where CMSG_LEN(0) is 16, a cmsg_len of 24 holds
      // (24 - 16) / 4 = 2 descriptors.
      const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      const auto* data = reinterpret_cast<const int*>(CMSG_DATA(c));
      fds.insert(fds.end(), data, data + count);
    }
  bool ok = true;
  for (ssize_t done = 0; ok && done < n;) {
    iovec out{buffer + done, static_cast<std::size_t>(n - done)};
    msghdr forward{};
    forward.msg_iov = &out;
    forward.msg_iovlen = 1;
    alignas(cmsghdr) char forward_control[CMSG_SPACE(kMostFds * sizeof(int))];
    // The descriptors go with the first bytes only; repeating them after a partial send would hand
    // the receiver duplicates. An interrupted first send leaves done at 0, so they are attached
    // again.
    if (!fds.empty() && done == 0) {
      forward.msg_control = forward_control;
      forward.msg_controllen = CMSG_SPACE(fds.size() * sizeof(int));
      cmsghdr* c = CMSG_FIRSTHDR(&forward);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(fds.size() * sizeof(int));
      std::memcpy(CMSG_DATA(c), fds.data(), fds.size() * sizeof(int));
    }
    // MSG_NOSIGNAL turns a write to a closed peer into an error, which ends this link instead of
    // raising SIGPIPE in the test process.
    const ssize_t w = ::sendmsg(to, &forward, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    ok = w > 0;
    done += w;
  }
  // Receiving made copies that this process owns, and sending gives the receiver its own, so these
  // are closed whether or not the send worked.
  for (const int fd : fds) ::close(fd);
  return ok;
}

}  // namespace

bool DisplayProxy::start(const std::string& server_display) {
  if (server_display.size() < 2 || server_display[0] != ':') return false;
  server_path_ = "/tmp/.X11-unix/X" + server_display.substr(1);
  for (int number = 300; number < 1000 && listener_ < 0; ++number) {
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    // O_EXCL makes the claim atomic: if the lock file exists, the number counts as taken and the
    // next one is tried.
    const int l = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (l < 0) continue;
    // The lock's text is the owner's process number, as servers read it to find stale locks.
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
    const bool written = ::write(l, text, static_cast<std::size_t>(length)) == length;
    ::close(l);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (written && fd >= 0 && bind_abstract(fd, "/tmp/.X11-unix/X" + std::to_string(number)) && ::listen(fd, 16) == 0) {
      listener_ = fd;
      lock_path_ = lock;
      display_ = std::to_string(number);
      display_.insert(display_.begin(), ':');
      break;
    }
    // The number was claimed but cannot be served, so both the socket and the lock are given up
    // before moving on.
    if (fd >= 0) ::close(fd);
    ::unlink(lock.c_str());
  }
  if (listener_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) return false;
  thread_ = std::thread([this] { run(); });
  return true;
}

void DisplayProxy::refuse_requests() {
  // The flag is set before the byte is written, so a client accepted after the thread has handled
  // the byte is still shut on arrival.
  refusing_ = true;
  const char c = 'r';
  [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
}

std::vector<pollfd> DisplayProxy::poll_list() const {
  // pass_links relies on this order: the pipe at 0, the listener at 1, then link i's client at 2 +
  // 2i and its server at 3 + 2i.
  std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
  for (const auto& [client, server] : links_) {
    // A socket shut for reading always polls as readable with end of file, which pass would take
    // for the client leaving. Asking for no events avoids that; poll still reports hang-ups and
    // errors.
    fds.push_back({client, static_cast<short>(refusing_ ? 0 : POLLIN), 0});
    fds.push_back({server, POLLIN, 0});
  }
  return fds;
}

void DisplayProxy::accept_link() {
  const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;
  const int server = connect_path(server_path_);
  if (server < 0) {
    ::close(client);
    return;
  }
  // Counts only clients that also got their server connection.
  ++seen_;
  if (refusing_) ::shutdown(client, SHUT_RD);
  links_.emplace_back(client, server);
}

// The server's replies and events still reach the clients; a link ends with either side.
// Returns after the first link that ended: the poll's list no longer matches the links then.
void DisplayProxy::pass_links(const std::vector<pollfd>& fds) {
  constexpr short kReady = POLLIN | POLLHUP | POLLERR;
  for (std::size_t i = 0; i < links_.size(); ++i) {
    const auto [client, server] = links_[i];
    bool alive = true;
    if (fds[2 + 2 * i].revents & kReady) alive = pass(client, server);
    if (alive && (fds[3 + 2 * i].revents & kReady)) alive = pass(server, client);
    if (alive) continue;
    ::close(client);
    ::close(server);
    links_.erase(links_.begin() + static_cast<std::ptrdiff_t>(i));
    // Other links that were ready lose nothing: their unread data makes the next poll return at
    // once.
    return;
  }
}

void DisplayProxy::run() {
  for (;;) {
    std::vector<pollfd> fds = poll_list();
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents & POLLIN) {
      char c = 0;
      // SHUT_RD closes one direction only: the client's writes fail with a broken pipe, while the
      // server's replies can still be sent to it.
      if (::read(wake_[0], &c, 1) != 1 || c == 'q') return;
      // Refused: the clients' writes fail from now on (later links are shut as they come).
      for (const auto& link : links_) ::shutdown(link.first, SHUT_RD);
      continue;  // the poll's list changes: no more reads from the clients
    }
    // Accepting may add a link that this poll's list has no entries for, so links are passed only
    // in a round without a new client.
    if (fds[1].revents & POLLIN) accept_link();
    else pass_links(fds);
  }
}

DisplayProxy::~DisplayProxy() {
  // The thread is joinable only if start succeeded. It must be joined before the links are closed
  // here, since it uses them until it returns.
  if (thread_.joinable()) {
    const char c = 'q';
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
    thread_.join();
  }
  for (const auto& [client, server] : links_) {
    ::close(client);
    ::close(server);
  }
  for (const int fd : {listener_, wake_[0], wake_[1]})
    if (fd >= 0) ::close(fd);
  if (!lock_path_.empty()) ::unlink(lock_path_.c_str());
}

}  // namespace e2e
