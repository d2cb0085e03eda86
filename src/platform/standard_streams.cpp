#include "standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {

void OpenClosedStandardStreams() {
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Not close-on-exec: a child started with the program's streams gets
        // them open as well.
        const int fd = ::open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (fd < 0)
            return; // no /dev/null: later numbers would not fill the gap either
        // The lowest free number is this stream's, as the ones below are open
        // by now; should another thread have taken it meanwhile, it is open.
        if (fd != stream)
            ::close(fd);
    }
}

} // namespace Platform
