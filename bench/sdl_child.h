// Drives the SDL2 program (sdl_frame.cpp) drawing the same frame at one size, over two pipes.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tolvar::bench {

// Frames per second of one run, by the wall clock and by the CPU time of all of this
// process's threads (the renderer's included, the X server's not).
struct Speed {
    double wallFps = -1.0;
    double cpuFps = -1.0;
};

class SdlChild {
  public:
    // Spawns argv[0], which must be a path as PATH is not searched, and blocks until the child
    // prints its ready line. argv must not be empty.
    bool start(const std::vector<std::string>& argv) {
        int in[2];
        int out[2];
        if (pipe(in) != 0) {
            return false;
        }
        if (pipe(out) != 0) {
            close(in[0]);
            close(in[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // The child keeps only the two duplicates: its own copy of in[1] would keep its standard
        // input from ever ending.
        for (int fd : {in[0], in[1], out[0], out[1]}) {
            posix_spawn_file_actions_addclose(&actions, fd);
        }
        std::vector<std::string> owned = argv;
        std::vector<char*> args;
        args.reserve(owned.size() + 1);
        for (std::string& a : owned) {
            // cppcheck-suppress useStlAlgorithm
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        std::fflush(stdout);
        const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // With the child's ends closed here, fgets meets end of file if the child dies, instead of
        // blocking for good.
        close(in[0]);
        close(out[1]);
        to = fdopen(in[1], "w");
        from = fdopen(out[0], "r");
        if (rc != 0 || !to || !from) {
            // A failed spawn leaves pid unspecified; zero makes the destructor skip its wait.
            pid = 0;
            return false;
        }
        char line[128];
        return std::fgets(line, sizeof line, from) && std::strncmp(line, "ready", 5) == 0;
    }

    // Needs a start that returned true, as both streams are used unchecked. 600 frames in
    // 2000000000 ns give 600 / 2.0 = 300 fps; a missing or malformed answer gives -1 for both
    // rates.
    Speed run(int n) {
        std::fprintf(to, "run %d\n", n);
        std::fflush(to);
        char line[128];
        long long wallNs = 0;
        long long cpuNs = 0;
        if (!std::fgets(line, sizeof line, from) ||
            std::sscanf(line, "ran %lld %lld", &wallNs, &cpuNs) != 2 || wallNs <= 0) {
            return {};
        }
        // The CPU time is floored at 1 ns, so a reported zero does not divide by zero.
        return {n / (static_cast<double>(wallNs) * 1e-9),
                n / std::max(static_cast<double>(cpuNs) * 1e-9, 1e-9)};
    }

    // Asks the child to quit and closes the pipes before waitpid, which blocks until it exits and
    // reaps it.
    ~SdlChild() {
        if (to) {
            std::fputs("quit\n", to);
            std::fclose(to);
        }
        if (from) {
            std::fclose(from);
        }
        if (pid > 0) {
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }

  private:
    pid_t pid = 0;
    FILE* to = nullptr;
    FILE* from = nullptr;
};

}  // namespace tolvar::bench
