#pragma once

#include <allegro5/allegro.h>
#include <tolvar/audio/Music.h>
#include <tolvar/audio/Sound.h>
#include <tolvar/game/ShellGame.h>

#include <memory>
#include <string>

// A boat on the water: a title that waits for any key, then the boat steered by the arrow keys
// or a gamepad, a bell on Space or the pad's A button, music under it, and a name typed at the
// top (Enter logs it). Its sprite, sounds and music come from its own data folder.
class Skiff : public tolvar::ShellGame {
  public:
    int init() override;
    int done() override;
    int update() override;
    int draw() override;

  private:
    enum class Screen { Title, Sea };

    void steer();
    void type();
    void ring(const char* by);

    struct BitmapClose {
        void operator()(ALLEGRO_BITMAP* b) const { al_destroy_bitmap(b); }
    };
    std::unique_ptr<ALLEGRO_BITMAP, BitmapClose> boat;
    tolvar::Sound bell{audio()};
    tolvar::Music tide{audio()};
    Screen screen = Screen::Title;
    double x = 0.0;  // the boat's top-left corner, logical pixels
    double y = 0.0;
    std::string name;
};
