#include <tolvar/app/Log.h>

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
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

}  // namespace

void log(const char* text) {
    sameBytesEverywhere();
    // Flushed at once: a pipe or a file is fully buffered (Windows' C runtime has no line
    // buffering at all), and the log is wanted most when the process does not end normally.
    // One write per message, so lines from two threads never interleave mid-line.
    std::string line = "> ";
    line += text;
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void log(const std::string& text) { log(text.c_str()); }

}  // namespace tolvar
