#include <tolvar/app/Log.h>
#include <tolvar/game/TolvarGame.h>

namespace tolvar {

TolvarGame::TolvarGame() { log("+ TolvarGame ! \n"); }

TolvarGame::~TolvarGame() { log("- TolvarGame ! \n"); }

int TolvarGame::init() {
    log("init TolvarGame ! \n");
    return 0;
}

int TolvarGame::done() { return 0; }

int TolvarGame::update() { return 0; }

int TolvarGame::draw() { return 0; }

int TolvarGame::run() {
    while (!quit) {
        if (update() != 0) {
            log("> Error in Update TolvarGame ! \n");
            return 1;
        }
        if (draw() != 0) {
            log("> Error in Draw TolvarGame ! \n");
            return 1;
        }
    }
    return 0;
}

}  // namespace tolvar
