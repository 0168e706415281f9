// Closed standard descriptors are filled with /dev/null, lowest first, as open() hands them out.
#include "platform/posix/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform::posix {

namespace {
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }
}  // namespace

void keep_standard_descriptors_open() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (is_open(fd)) continue;
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null < 0) return;  // nothing better to do: the run goes on as before
    // open() took the lowest free number, which is fd itself; anything else is moved there.
    if (null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

}  // namespace platform::posix
