#include <tolvar/app/Log.h>

#include <cstdio>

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
    // No explicit flush: the C runtime flushes stdout at exit and whenever it is a terminal.
    std::fputs("> ", stdout);
    std::fputs(text, stdout);
}

void log(const std::string& text) { log(text.c_str()); }

}  // namespace tolvar
