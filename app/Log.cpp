#include <tolvar/app/Log.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "app/LogWrite.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#elif !defined(__EMSCRIPTEN__)
#include <poll.h>
#include <unistd.h>
#endif

namespace tolvar {

namespace {

// Windows' C runtime writes "\n" to a redirected standard output as "\r\n" unless the stream
// is binary; the log's lines are the same bytes on every platform. A program started from
// Explorer has no standard output at all (no descriptor): then there is nothing to change.
void sameBytesEverywhere() {
#ifdef _WIN32
    static const bool done = [] {
        const int fd = _fileno(stdout);
        return fd >= 0 && _setmode(fd, _O_BINARY) != -1;
    }();
    static_cast<void>(done);
#endif
}

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
std::size_t writeStdout(const char* line, std::size_t length) {
    return writeAll(line, length, [](const char* data, std::size_t size, int& error) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        error = n < 0 ? errno : 0;
        return static_cast<long>(n);
    });
}
#endif

}  // namespace

std::size_t writeAll(const char* data, std::size_t size, const WriteCall& write) {
    std::size_t done = 0;
    while (done < size) {
        int error = 0;
        const long n = write(data + done, size - done, error);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && error == EINTR) {
            continue;
        } else {
            break;  // 0, or a failure waiting cannot mend
        }
    }
    return done;
}

void log(const char* text) {
    sameBytesEverywhere();
    // Written at once: a pipe or a file is fully buffered (Windows' C runtime has no line
    // buffering at all), and the log is wanted most when the process does not end normally.
    // One write per message, so lines from two threads never interleave mid-line.
    std::string line = "> ";
    line += text;
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
    // Neither has a signal for a broken pipe; a failed write only sets the stream's error.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
#else
    // Not through stdio: a stream that failed once (a full disk) keeps its error and the
    // bytes it held, and a line must never wait behind another thread's stream lock. SIGPIPE
    // is ignored (tolvar::play), so a reader gone shows as EPIPE here and the line is lost.
    writeStdout(line.data(), line.size());
#endif
}

void log(const std::string& text) { log(text.c_str()); }

void logBeforeEnd(const char* text) {
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
    log(text);
#else
    // A pipe whose reader has stopped reading would hold the write, and the end, for ever:
    // a line shorter than PIPE_BUF goes whole once poll says there is room for it.
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    while (poll(&out, 1, 250) < 0 && errno == EINTR) {
    }
    // Nothing allocated: another thread may be stopped anywhere, the allocator's lock held.
    char line[256];
    const int n = std::snprintf(line, sizeof line, "> %s", text);
    if (n > 0 && (out.revents & POLLOUT) != 0) {
        writeStdout(line, std::min(static_cast<std::size_t>(n), sizeof line - 1));
    }
#endif
}

}  // namespace tolvar
