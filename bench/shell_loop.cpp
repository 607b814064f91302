/*
 * Counts passes in an update override that raises quit at a limit, and builds a one-pass timed run
 * and a practically endless run on it.
 */
#include "shell_loop.h"

#include <allegro5/allegro.h>
#include <tolvar/app/Play.h>

#include <climits>
#include <cstdio>

#include "bench_clock.h"

namespace tolvar::bench {

int BenchGame::runFrames(int n) {
    // Set before run, so an earlier call's count or quit does not carry over.
    frameLimit = n;
    frames = 0;
    quit = false;
    return run();
}

std::string BenchGame::setting(const char* section, const char* key) const {
    const char* v = al_get_config_value(config(), section, key);
    return v ? v : "";
}

int BenchGame::update() {
    const int status = Game::update();
    // With a limit of 3 the third call sets quit; a limit of 0 or less sets it on the first.
    if (++frames >= frameLimit) {
        quit = true;
    }
    return status;
}

namespace {

// One pass, then the moment its flip returned, taken as the lifecycle ends it.
class FirstFrame : public BenchGame {
  public:
    FirstFrame() { frameLimit = 1; }
    int done() override {
        // Read before BenchGame::done, which would otherwise add to it; the CPU figure is read
        // after.
        const long long presented = monotonicNs();
        const int status = BenchGame::done();
        std::printf("first-frame-ns %lld cpu-ns %lld\n", presented, processCpuNs());
        return status;
    }
};

class Endless : public BenchGame {
  public:
    Endless() { frameLimit = INT_MAX; }
};

}  // namespace

int firstFrameChild() { return play<FirstFrame>(); }

int runShellUntilEnded() { return play<Endless>(); }

}  // namespace tolvar::bench
