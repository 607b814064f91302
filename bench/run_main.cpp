// The benchmark's entry point in the Windows build: only the shell's paced run and the version,
// for the paced comparison under Wine (bench/paced_windows.py). The unpaced driver (main.cpp)
// starts its children with posix_spawn and reads /proc, which Windows has not.

#include <allegro5/allegro.h>

#include <cstdio>
#include <cstring>

#include "shell_loop.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        const uint32_t v = al_get_allegro_version();
        std::printf("Allegro %u.%u.%u\n", v >> 24, (v >> 16) & 255, (v >> 8) & 255);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--run") == 0) {
        return tolvar::bench::runShellUntilEnded();
    }
    std::fprintf(stderr,
                 "usage: tolvar_bench --run | --version\n"
                 "  --run runs the shell as a player does until the process is ended, in a\n"
                 "  folder with config.ini and its font.\n");
    return 2;
}
