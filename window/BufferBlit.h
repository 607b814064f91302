#pragma once

#include <allegro5/allegro.h>

#include <optional>

namespace tolvar {

// A rectangle in OpenGL's window coordinates (origin at the bottom-left corner); x1 and y1
// are exclusive.
struct GlWindowRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

// Where an image w x h placed at (x, y) from the top-left corner of a display displayH pixels
// high lies in OpenGL's window coordinates. None when the placement is not on whole pixels: a
// blit would then round it differently from the drawn copy.
std::optional<GlWindowRect> glWindowRect(float x, float y, float w, float h, int displayH);

// Copies the whole buffer into the display's back buffer (the current target), scaled to w x h
// at (x, y), by a framebuffer blit. False, with nothing drawn, where the display cannot: not
// OpenGL (Direct3D), no blit extension, no framebuffer object for the buffer, or not on whole
// pixels.
bool blitToBackbuffer(ALLEGRO_DISPLAY* display, ALLEGRO_BITMAP* buffer, float x, float y, float w,
                      float h);

// Called once the buffer is drawn into the back buffer. WebGL refuses every draw into a bitmap
// whose texture is still bound (a feedback loop, even where the draw samples nothing), and the
// library leaves the last texture it drew bound: the next frame's untextured drawing into the
// buffer (the outline) would be dropped. OpenGL ES builds (the browser's) unbind it here.
void releaseBufferTexture();

}  // namespace tolvar
