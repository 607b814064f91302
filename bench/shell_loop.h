// The shell's own frame loop, as a game runs it: the real Game, ended after a set number of
// passes or when the process is ended.
#pragma once

#include <tolvar/game/Game.h>
#include <tolvar/window/Window.h>

#include <string>

namespace tolvar::bench {

// Only update is overridden, and it runs Game::update unchanged before counting, so every pass
// does exactly what the product's pass does.
class BenchGame : public Game {
  public:
    // Runs TolvarGame::run for n passes; non-zero when update failed.
    int runFrames(int n);

    Window& win() { return *window(); }

    // What the bare and the SDL2 programs need to draw the same frame: screen size, windowed
    // zoom at start, font file and size, as config.ini gives them.
    std::string setting(const char* section, const char* key) const;

  protected:
    int update() override;

    int frameLimit = 1;  // passes until quit

  private:
    int frames = 0;
};

// Child mode: a normal start, one pass, and the moment its flip returned.
int firstFrameChild();

// The shell as a player runs it, with config.ini's pacing, until the process is ended: the paced
// comparison times its swaps from outside.
int runShellUntilEnded();

}  // namespace tolvar::bench
