#pragma once

namespace tolvar {

// Base of every game: the hooks a game fills in and the frame loop that drives them.
//
// A game that builds everything itself (library set-up, display, input) derives from
// TolvarGame directly; one that keeps the shell's configuration, window and font derives
// from Game. What a derived game may rely on:
// - run() calls update, then draw, pass after pass, with no rest and no timer between them:
//   a game that moves things measures the time itself (al_get_time) instead of counting
//   passes. It stops after the pass in which quit became true, or at once, returning
//   non-zero, when update returns non-zero (draw is not called for that pass) or draw does.
//   A draw that fails ends the run through the same error path as update (main skips done):
//   the shell's own draw never fails, so its loop is unchanged, and a game's failure to draw
//   (a font or bitmap it could not make) is not shown as a frame that silently stays old.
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

  protected:
    // Set it to end the loop after the current pass.
    bool quit = false;
};

}  // namespace tolvar
