#include <tolvar/app/Exit.h>

#include "Drift.h"

namespace {

int play() {
    // A local: its window and font must be gone before the library's exit handlers run.
    Drift game;
    if (game.init() != 0) {
        return 1;  // the cause is logged; the destructor releases what init made
    }
    const int status = game.run();
    if (status == 0) {
        game.done();
    }
    return status;
}

}  // namespace

int main() { return tolvar::exitStatus(play()); }
