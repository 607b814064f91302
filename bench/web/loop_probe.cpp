// The shell's test scene in the browser, driven two ways for the comparison in docs/bench.md:
//   blocking  run(), yielding to the browser once a frame through Asyncify (what tolvar ships)
//   passes    one pass per animation frame, called by the browser (emscripten_set_main_loop)
// It logs when its first frame is drawn and, 5 s later, how many frames it drew meanwhile.
#include <emscripten.h>
#include <tolvar/app/Exit.h>
#include <tolvar/app/Log.h>
#include <tolvar/app/Play.h>
#include <tolvar/game/Game.h>

#include <cstdio>
#include <memory>

namespace {

class Probe : public tolvar::Game {
  public:
    int draw() override {
        const int status = Game::draw();
        const double now = emscripten_get_now();  // milliseconds since the page's navigation
        if (frames++ == 0) {
            first = now;
            char line[96];
            std::snprintf(line, sizeof line, "probe: first frame at %.0f ms\n", now);
            tolvar::log(line);
        } else if (now - first >= 5000.0 && !reported) {
            reported = true;
            char line[96];
            std::snprintf(line, sizeof line, "probe: %d frames in %.0f ms\n", frames - 1,
                          now - first);
            tolvar::log(line);
            quit = true;
        }
        return status;
    }
    bool ended() const { return quit; }

  private:
    int frames = 0;
    double first = 0.0;
    bool reported = false;
};

#ifdef TOLVAR_WEB_PASSES
std::unique_ptr<Probe> game;

void pass() {
    if (game->update() != 0 || game->draw() != 0 || game->ended()) {
        emscripten_cancel_main_loop();
        game.reset();
        tolvar::exitStatus(0);
    }
}
#endif

}  // namespace

int main() {
#ifdef TOLVAR_WEB_PASSES
    game = std::make_unique<Probe>();
    if (game->init() != 0) {
        return 1;
    }
    emscripten_set_main_loop(pass, 0, 1);
    return 0;
#else
    return tolvar::play<Probe>();
#endif
}
