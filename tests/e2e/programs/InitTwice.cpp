// A derived game that calls the hooks a game maker can call twice by mistake: Game::init after
// a success and after done, and its window's init. Each second call must be refused without
// touching what the first made (the sanitized build's leak check sees any handle left behind).
// Prints one line per fault and exits 1 when there is any, 0 otherwise.
#include <tolvar/game/Game.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class InitTwice : public tolvar::Game {
  public:
    std::vector<std::string> check() {
        std::vector<std::string> faults;
        if (init() != 0) {
            return {"the first Game::init failed"};
        }
        tolvar::Window* w = window.get();
        ALLEGRO_DISPLAY* display = w->getDisplay();
        ALLEGRO_BITMAP* buffer = w->getBuffer();
        ALLEGRO_CONFIG* c = config;
        ALLEGRO_FONT* f = font;

        if (init() == 0) {
            faults.emplace_back("a second Game::init returned 0");
        }
        if (window.get() != w || config != c || font != f) {
            faults.emplace_back("a second Game::init replaced the window, config or font");
        }
        if (window->init() != -1) {
            faults.emplace_back("a second Window::init did not return -1");
        }
        if (window->getDisplay() != display || window->getBuffer() != buffer) {
            faults.emplace_back("a second Window::init replaced the display or buffer");
        }
        done();
        if (init() == 0) {
            faults.emplace_back("Game::init after done returned 0");
        }
        if (window.get() != w || config != nullptr || font != nullptr) {
            faults.emplace_back("Game::init after done made a window, config or font");
        }
        return faults;
    }
};

}  // namespace

int main() {
    std::vector<std::string> faults;
    {
        InitTwice game;
        faults = game.check();
    }
    for (const std::string& fault : faults) {
        std::printf("FAULT: %s\n", fault.c_str());
    }
    return faults.empty() ? 0 : 1;
}
