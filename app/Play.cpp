/*
 * Takes a game through init, run and done, returning 1 without calling done as soon as init or run
 * fails.
 */
#include <tolvar/app/Log.h>
#include <tolvar/app/Play.h>

#include "window/Process.h"

namespace tolvar {

void prepareProcess() { preparePlatformProcess(); }

int playGame(TolvarGame& game) {
    if (game.init() != 0) {
        return 1;  // the cause is logged
    }
    if (game.run() != 0) {
        log("> Error in Loop TolvarGame ! \n");
        return 1;
    }
    game.done();
    return 0;
}

}  // namespace tolvar
