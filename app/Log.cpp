#include <tolvar/app/Log.h>

#include <cstdio>

namespace tolvar {

void log(const char* text) {
    // No explicit flush: the C runtime flushes stdout at exit and whenever it is a terminal.
    std::fputs("> ", stdout);
    std::fputs(text, stdout);
}

void log(const std::string& text) { log(text.c_str()); }

}  // namespace tolvar
