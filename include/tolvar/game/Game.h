#pragma once

#include <tolvar/game/ShellGame.h>

#include <memory>

namespace tolvar {

class Overlay;

// The test scene, what the tolvar program runs: a frame that shows where the window stands and
// which keys switch the display mode. A game derives from ShellGame, not from this.
// - init needs [Style] mainFont and sizeFont, and a font that draws the overlay's text.
// - update answers the shell's keys as ShellGame does, and Space ends the run through the
//   error path, before any mode switch of the same pass.
class Game : public ShellGame {
  public:
    Game();
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    Game(Game&&) = delete;
    Game& operator=(Game&&) = delete;

    int init() override;
    int done() override;
    int update() override;
    int draw() override;

  private:
    std::unique_ptr<Overlay> overlay;  // the test scene's text, kept between frames
};

}  // namespace tolvar
