#pragma once

namespace tolvar {

// The program's exit status, returned from main once the game is gone:
//     int main() { return tolvar::exitStatus(play()); }
// where play() holds the game as a local. On the desktop it returns `status`. In a browser it
// ends the program there and then, so the page learns the status: with Emscripten 3.1.6 a main
// that returns after having yielded to the browser (as every frame does) ends nothing, and the
// page would never know the game had ended.
int exitStatus(int status);

}  // namespace tolvar
