#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <tolvar/game/TolvarGame.h>
#include <tolvar/window/Window.h>

#include <memory>

// The test scene: reads config.ini, opens the window, and draws a frame that
// shows where the window stands and which keys switch the display mode.
class Game : public TolvarGame {
  public:
    Game();
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    Game(Game&&) = delete;
    Game& operator=(Game&&) = delete;

    // Non-zero, after logging the cause, when the start cannot work.
    int init() override;
    // Releases the configuration and the font; safe after a failed init and a second time.
    int done() override;
    int update() override;
    int draw() override;

  protected:
    std::unique_ptr<Window> window;
    KeyboardState keyboard{};
    ALLEGRO_CONFIG* config = nullptr;
    ALLEGRO_FONT* font = nullptr;
};
