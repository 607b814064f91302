// The extension list and the blit entry points are only declared for the library's unstable API.
#define ALLEGRO_UNSTABLE
#include "window/BufferBlit.h"

#include <allegro5/allegro_opengl.h>

#include <cmath>

namespace tolvar {

namespace {

std::optional<int> whole(float v) {
    const float r = std::round(v);
    if (r != v || std::fabs(r) > 1e8f) {
        return std::nullopt;
    }
    return static_cast<int>(r);
}

}  // namespace

std::optional<GlWindowRect> glWindowRect(float x, float y, float w, float h, int displayH) {
    const std::optional<int> left = whole(x);
    const std::optional<int> top = whole(y);
    const std::optional<int> width = whole(w);
    const std::optional<int> height = whole(h);
    if (!left || !top || !width || !height || *width <= 0 || *height <= 0) {
        return std::nullopt;
    }
    return GlWindowRect{*left, displayH - *top - *height, *left + *width, displayH - *top};
}

bool blitToBackbuffer(ALLEGRO_DISPLAY* display, ALLEGRO_BITMAP* buffer, float x, float y, float w,
                      float h) {
#ifdef ALLEGRO_CFG_OPENGLES
    // OpenGL ES 2 (WebGL 1 in a browser) has no framebuffer blit.
    static_cast<void>(display);
    static_cast<void>(buffer);
    static_cast<void>(x);
    static_cast<void>(y);
    static_cast<void>(w);
    static_cast<void>(h);
    return false;
#else
    if (!(al_get_display_flags(display) & ALLEGRO_OPENGL) ||
        !al_get_opengl_extension_list()->ALLEGRO_GL_EXT_framebuffer_blit) {
        return false;
    }
    const std::optional<GlWindowRect> to = glWindowRect(x, y, w, h, al_get_display_height(display));
    // The buffer's own framebuffer object, kept by the library from the first call on.
    const GLuint from = to ? al_get_opengl_fbo(buffer) : 0;
    if (from == 0) {
        return false;
    }
    // The library keeps the back buffer (framebuffer 0) bound for reading and drawing while it
    // is the target; only the read binding changes, and only for this copy. Its rows, like the
    // back buffer's, run bottom-up, so no flip is needed.
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, from);
    glBlitFramebufferEXT(0, 0, al_get_bitmap_width(buffer), al_get_bitmap_height(buffer), to->x0,
                         to->y0, to->x1, to->y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
    return true;
#endif
}

void releaseBufferTexture() {
#ifdef ALLEGRO_CFG_OPENGLES
    // Allegro 5.2.11 on WebGL 1 (Emscripten 3.1.6, Chromium 156): "Feedback loop formed
    // between Framebuffer and active Texture" on every primitive drawn into the buffer after
    // the buffer itself was drawn. Allegro binds a bitmap's texture before each textured draw,
    // so unbinding here costs it nothing.
    glBindTexture(GL_TEXTURE_2D, 0);
#endif
}

}  // namespace tolvar
