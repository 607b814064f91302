/*
 * Runs the game's own loop for a counted number of passes: runFrames sets the limit and update
 * raises quit on reaching it. Both entry functions call done even when init fails.
 */
#include "shell_loop.h"

#include <allegro5/allegro.h>

#include <climits>
#include <cstdio>

#include "bench_clock.h"

namespace tolvar::bench {

int BenchGame::runFrames(int n) {
    frameLimit = n;
    frames = 0;
    // The previous run ended by setting quit, so it is cleared before the loop starts again.
    quit = false;
    return run();
}

std::string BenchGame::setting(const char* section, const char* key) const {
    const char* v = al_get_config_value(config, section, key);
    return v ? v : "";
}

int BenchGame::update() {
    const int status = Game::update();
    if (++frames >= frameLimit) {
        quit = true;
    }
    return status;
}

int firstFrameChild() {
    BenchGame game;
    if (game.init() != 0) {
        game.done();
        return 1;
    }
    const int status = game.runFrames(1);
    // Taken before done, so shutting down does not count in it.
    const long long presented = monotonicNs();
    game.done();
    std::printf("first-frame-ns %lld cpu-ns %lld\n", presented, processCpuNs());
    return status == 0 ? 0 : 1;
}

int runShellUntilEnded() {
    BenchGame game;
    if (game.init() != 0) {
        game.done();
        return 1;
    }
    const int status = game.runFrames(INT_MAX);
    game.done();
    return status == 0 ? 0 : 1;
}

}  // namespace tolvar::bench
