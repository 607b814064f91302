#include <tolvar/app/Exit.h>
#include <tolvar/app/Log.h>
#include <tolvar/game/Game.h>

namespace {

int play() {
    // A local, not a static: its font, bitmap and display must be gone before the
    // library's exit handlers run.
    tolvar::Game game;
    if (game.init() != 0) {
        return 1;  // the cause is logged; the game's destructor releases what init made
    }
    if (game.run() != 0) {
        tolvar::log("> Error in Loop TolvarGame ! \n");
        return 1;
    }
    game.done();
    return 0;
}

}  // namespace

int main() { return tolvar::exitStatus(play()); }
