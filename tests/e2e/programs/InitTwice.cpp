// A derived game that calls init twice: after a success and after done. A second init starts
// anew from what config.ini says, releasing what the first made (the sanitized build's leak
// check sees any handle left behind).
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
        if (init() != 0) {
            faults.emplace_back("a second Game::init failed");
        }
        if (!window() || !window()->ready() || !config() || !font()) {
            faults.emplace_back("a second Game::init left no window, config or font");
        }
        if (draw() != 0) {
            faults.emplace_back("a frame after a second Game::init failed");
        }
        done();
        if (config() || font()) {
            faults.emplace_back("done left the config or font");
        }
        if (init() != 0 || !config() || !font() || draw() != 0) {
            faults.emplace_back("Game::init after done did not start anew");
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
