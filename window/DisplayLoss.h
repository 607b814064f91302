#pragma once

#include <string>

namespace tolvar {

#ifdef __EMSCRIPTEN__
// Starts listening for the loss of the canvas's WebGL context; once, after the display is made.
void watchDisplayLoss();
// The log line naming the loss once the context is lost, else empty. Neither the library's SDL
// backend nor SDL's Emscripten port handles a lost context: every texture, program and buffer
// they made is gone for good, even once the browser restores the context, so nothing drawn
// would show again.
std::string displayLossReason();
#else
// On the desktop the library handles a lost device itself (Direct3D resets it and sends
// ALLEGRO_EVENT_DISPLAY_FOUND); OpenGL contexts on X11 and Windows are not lost.
inline void watchDisplayLoss() {}
inline std::string displayLossReason() { return {}; }
#endif

}  // namespace tolvar
