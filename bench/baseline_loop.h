// The least any program showing the shell's frame must do, on the same library: clear the
// buffer, copy it scaled to the window the way the shell copies it, flip.
#pragma once

#include <tolvar/window/Window.h>

#include <string>
#include <vector>

namespace tolvar::bench {

// n frames into the shell's own window and buffer, at its current size and mode.
void runBaseline(Window& window, int n);

// Child mode: start the library and what the frame needs, open the display, load the font, draw
// the first frame into a buffer, scale it to the display, flip; prints the moment the flip
// returned. args: W H zoom font size.
int bareFirstFrameChild(const std::vector<std::string>& args);

}  // namespace tolvar::bench
