#pragma once

#include <tolvar/app/Exit.h>
#include <tolvar/game/TolvarGame.h>

namespace tolvar {

// On Windows, DLLs from the system folder only, never the program's folder (where a planted
// one would run in the game): call it first, before any library loads one. play does; a game
// with its own main calls it first there. Elsewhere it does nothing.
void loadSystemDllsOnly();

// What play does first, before the game and the library exist: standard descriptors that
// are closed are opened on /dev/null, a broken pipe loses the log rather than ending the
// process, and SIGTERM, SIGINT and SIGHUP (on Windows the console's Ctrl+C, close and logoff)
// end the game as the window's close button does, its normal shutdown run.
void prepareProcess();

// init, run and done as play does, on a game made by the caller; the status, with nothing
// ended.
int playGame(TolvarGame& game);

// A game's whole life, on every platform:
//     int main() { return tolvar::play<MyGame>(); }
// Prepares the process (prepareProcess), makes the game, calls init, then run, then done when run
// ended normally, and returns the exit status: 0 after a normal end, 1 when init failed (its cause
// logged) or the loop ended through the error path (logged, and done skipped: the game's destructor
// releases what done would have). The game is a local here, so its library handles are gone before
// the library's own exit handlers run. In a browser the status reaches the page
// (tolvar::exitStatus).
template <class G>
int play() {
    loadSystemDllsOnly();
    prepareProcess();
    int status = 1;
    {
        G game;
        status = playGame(game);
    }
    return exitStatus(status);
}

}  // namespace tolvar
