#pragma once

namespace tolvar {

// Once the game's window exists (a window made before would be one where a refused start may
// show none): a hidden window of the process's own, on a thread of its own, that ends the
// game when the session ends. Later calls do nothing.
void watchSessionEnd();

}  // namespace tolvar
