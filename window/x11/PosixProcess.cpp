#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "window/Process.h"

namespace tolvar {

namespace {

void onEndSignal(int /*signal*/) { requestEnd(); }

// A closed descriptor 0, 1 or 2 would go to the next file opened: the X connection, whose
// requests the log would then corrupt, or a file the game writes. Each is held by /dev/null
// instead (open takes the lowest free descriptor, so each takes its own place in turn).
void standardDescriptorsOpen() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

}  // namespace

void preparePlatformProcess() {
    standardDescriptorsOpen();

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);

    // The flag alone: the loop reads it where it reads the close button, so the normal
    // shutdown runs. SA_RESTART, so the library's threads' calls go on where it can.
    struct sigaction end {};
    end.sa_handler = onEndSignal;
    sigemptyset(&end.sa_mask);
    end.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(sig, &end, nullptr);
    }
}

}  // namespace tolvar
