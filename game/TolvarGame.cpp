/*
 * Supplies do-nothing default hooks and the loop that times each pass, calling update and then
 * draw until a quit flag is set or a hook returns non-zero. run calls neither init nor done; those
 * stay with its caller.
 */
#include <tolvar/app/Log.h>
#include <tolvar/game/TolvarGame.h>

#include <algorithm>
#include <chrono>

namespace tolvar {

TolvarGame::TolvarGame() { log("+ TolvarGame ! \n"); }

TolvarGame::~TolvarGame() { log("- TolvarGame ! \n"); }

int TolvarGame::init() {
    log("init TolvarGame ! \n");
    return 0;
}

int TolvarGame::done() { return 0; }

int TolvarGame::update() { return 0; }

int TolvarGame::draw() { return 0; }

double clampedPassSeconds(double measured) {
    return std::clamp(measured, 0.0, TolvarGame::kMaxPassSeconds);
}

int TolvarGame::run() {
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    Clock::time_point start{};
    Clock::time_point passStart{};
    bool first = true;
    // The flags are tested only between passes, so a quit set in update still gets that pass's
    // draw.
    while (!quit && !quitWithError) {
        const Clock::time_point now = Clock::now();
        if (first) {
            start = now;  // the first pass follows none
            passStart = now;
            first = false;
        }
        // Only lastPass is clamped; after a long stall sinceRun advances by the full time.
        lastPass = clampedPassSeconds(seconds(now - passStart));
        sinceRun = seconds(now - start);
        passStart = now;
        if (update() != 0) {
            log("> Error in Update TolvarGame ! \n");
            return 1;
        }
        if (draw() != 0) {
            log("> Error in Draw TolvarGame ! \n");
            return 1;
        }
    }
    return quitWithError ? 1 : 0;
}

}  // namespace tolvar
