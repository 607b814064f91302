#pragma once

namespace tolvar {

// Base of every game: the hooks a game fills in and the frame loop that drives them.
//
// A game that builds everything itself (library set-up, display, input) derives from
// TolvarGame directly; one that keeps the shell's configuration, window and font derives
// from Game. What a derived game may rely on:
// - run() calls update, then draw, pass after pass. It does not rest between them itself:
//   Game's window paces the frames as it presents them (config.ini's [Screen] frameRate), so a
//   pass takes as long as a frame. A game that moves things moves them by passSeconds(), never
//   by the pass, and so runs alike at any frame rate.
// - The same in a browser: run() still blocks, and Game's window yields to the browser once a
//   pass, when it presents, until the browser's next animation frame. A game there ends main
//   with tolvar::exitStatus (<tolvar/app/Exit.h>) so the page learns how it ended.
// - Each pass starts by reading a monotonic clock (no library call): passSeconds() and
//   runSeconds() hold the same values from the start of update to the end of draw.
// - run() stops after the pass in which quit or quitWithError became true (non-zero for the
//   latter), or at once, returning non-zero, when update returns non-zero (draw is not called for
//   that pass) or draw does. A draw that fails ends the run through the same error path as update
//   (main skips done): the shell's own draw never fails, so its loop is unchanged, and a game's
//   failure to draw (a font or bitmap it could not make) is not shown as a frame that silently
//   stays old.
// - run() never calls init or done; main calls them: init before run, and done after run
//   only when run returned 0. A game's destructor releases what done would have after a
//   failed init or update.
// - The default hooks do nothing and return 0 (init logs a line).
class TolvarGame {
  public:
    TolvarGame();
    virtual ~TolvarGame();
    TolvarGame(const TolvarGame&) = delete;
    TolvarGame& operator=(const TolvarGame&) = delete;
    TolvarGame(TolvarGame&&) = delete;
    TolvarGame& operator=(TolvarGame&&) = delete;

    // Hooks: 0 means success.
    virtual int init();
    virtual int done();
    virtual int update();
    virtual int draw();

    // Runs update then draw until quit is set after a pass; non-zero when either failed.
    int run();

    // The most passSeconds() gives, however long the last pass took.
    static constexpr double kMaxPassSeconds = 0.25;

  protected:
    // Seconds the last pass took, from the start of the pass before to the start of this one:
    // 0 in the first pass, and at most kMaxPassSeconds, so that a stall (a window dragged, a
    // breakpoint, a slow start) does not throw the game forward by the time it lasted.
    double passSeconds() const { return lastPass; }
    // Seconds from the start of run() to the start of this pass, unclamped.
    double runSeconds() const { return sinceRun; }

    // Set it to end the loop after the current pass.
    bool quit = false;
    // Set it to end the loop after the current pass with an error (run returns non-zero), for a
    // failure found in update that does not stop the pass from drawing (after logging it).
    bool quitWithError = false;

  private:
    double lastPass = 0.0;
    double sinceRun = 0.0;
};

// The seconds a pass that took `measured` seconds counts for: between 0 and
// TolvarGame::kMaxPassSeconds.
double clampedPassSeconds(double measured);

}  // namespace tolvar
