// A process started with standard input, output or error closed (`>&- 2>&-`) would hand
// those numbers to the next file or connection it opens: a warning meant for standard error
// would then go into the X socket or the lock file. They are held open on /dev/null instead.
#pragma once

namespace platform::posix {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Call first, before
// anything opens a file or a connection.
void keep_standard_descriptors_open();

}  // namespace platform::posix
