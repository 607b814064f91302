#pragma once

// Base of every game: the hooks a game fills in and the frame loop that drives them.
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

    // Runs update then draw until quit is set after a pass; non-zero when update failed.
    int run();

  protected:
    bool quit = false;
};
