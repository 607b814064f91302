#pragma once

#include <tolvar/game/ShellGame.h>

// A sprite that crosses the screen at a fixed speed in logical pixels per second, however
// fast the frames come, and a marker on the logical pixel under the mouse pointer.
class Drift : public tolvar::ShellGame {
  public:
    int init() override;
    int update() override;
    int draw() override;

  private:
    double speed = 0.0;   // logical pixels per second, [Drift] speed in config.ini
    double travel = 0.0;  // how far the sprite has gone along its loop, logical pixels
};
