#include "game/Overlay.h"

#include <algorithm>
#include <cmath>

namespace tolvar {

namespace {
// Antialiased edges and a glyph's own bitmap may reach past the box the font reports.
const int kGlyphMargin = 2;
}  // namespace

OverlayLines overlayLines(const OverlayValues& v, int screenH) {
    const float bottom = static_cast<float>(screenH - 14);
    return {{
        {"<currentMonitor> " + std::to_string(v.monitor), al_map_rgb(250, 250, 250), 4.0f, 2.0f},
        {"<Window Pos> " + std::to_string(v.x) + " , " + std::to_string(v.y),
         al_map_rgb(0, 250, 250), 4.0f, 16.0f},
        {"<Window Size> " + std::to_string(v.w) + " , " + std::to_string(v.h),
         al_map_rgb(0, 250, 250), 4.0f, 26.0f},
        {"<Alt + Enter> FULLSCREEN", al_map_rgb(200, 100, 80), 4.0f, bottom},
        {"<Alt + 1/2/3/4> WINDOWED", al_map_rgb(200, 100, 180), 180.0f, bottom},
    }};
}

PixelBox lineBox(float x, float y, int bbX, int bbY, int bbW, int bbH, int margin, int bufferW,
                 int bufferH) {
    if (bbW <= 0 || bbH <= 0) {
        return {};
    }
    // Glyphs are drawn at whole pixels from the truncated position.
    const int atX = static_cast<int>(std::floor(x));
    const int atY = static_cast<int>(std::floor(y));
    const int left = std::max(0, atX + bbX - margin);
    const int top = std::max(0, atY + bbY - margin);
    const int right = std::min(bufferW, atX + bbX + bbW + margin);
    const int bottom = std::min(bufferH, atY + bbY + bbH + margin);
    if (right <= left || bottom <= top) {
        return {};
    }
    return {left, top, right - left, bottom - top};
}

Overlay::~Overlay() { al_destroy_bitmap(kept); }

void Overlay::draw(ALLEGRO_BITMAP* buffer, const ALLEGRO_FONT* font, const OverlayValues& v) {
    if (kept && keptFrom == buffer && keptFont == font && keptValues == v) {
        copyKept();
        return;
    }
    const OverlayLines lines = overlayLines(v, al_get_bitmap_height(buffer));
    drawText(font, lines);
    // Kept only once the values hold for a second frame: the first frame (and every frame of a
    // window being dragged) skips the copy's cost.
    if (drawnBefore && drawnValues == v && !cannotKeep) {
        keep(buffer, font, lines, v);
    }
    drawnBefore = true;
    drawnValues = v;
}

void Overlay::drawText(const ALLEGRO_FONT* font, const OverlayLines& lines) {
    // Held, the five lines' glyphs reach the driver as one draw call instead of five; the
    // glyphs are drawn in the same order, so the pixels do not change.
    al_hold_bitmap_drawing(true);
    for (const OverlayLine& line : lines) {
        al_draw_text(font, line.colour, line.x, line.y, 0, line.text.c_str());
    }
    al_hold_bitmap_drawing(false);
}

void Overlay::keep(ALLEGRO_BITMAP* buffer, const ALLEGRO_FONT* font, const OverlayLines& lines,
                   const OverlayValues& v) {
    const int w = al_get_bitmap_width(buffer);
    const int h = al_get_bitmap_height(buffer);
    if (!kept || keptFrom != buffer) {
        al_destroy_bitmap(kept);
        // Preserved, unlike the buffer: it is drawn into only when the values change, so the
        // library copies it back once then, and restores it after every Direct3D device reset
        // (a resize or mode switch resets the device without an event); a copy not preserved
        // would show undefined pixels after one. A copy in memory would cost more than the text it
        // saves: draw the text every frame.
        if (kept && (al_get_bitmap_flags(kept) & ALLEGRO_MEMORY_BITMAP)) {
            al_destroy_bitmap(kept);
            kept = nullptr;
        }
        if (!kept) {
            cannotKeep = true;  // asked once, not every frame
            return;
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int bbX = 0;
        int bbY = 0;
        int bbW = 0;
        int bbH = 0;
        al_get_text_dimensions(font, lines[i].text.c_str(), &bbX, &bbY, &bbW, &bbH);
        boxes[i] = lineBox(lines[i].x, lines[i].y, bbX, bbY, bbW, bbH, kGlyphMargin, w, h);
    }
    // The finished pixels, copied as they are: no blending on the way in or out.
    int op = 0;
    int src = 0;
    int dst = 0;
    al_get_blender(&op, &src, &dst);
    al_set_target_bitmap(kept);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    al_draw_bitmap(buffer, 0.0f, 0.0f, 0);
    al_set_target_bitmap(buffer);
    al_set_blender(op, src, dst);
    keptFrom = buffer;
    keptFont = font;
    keptValues = v;
}

void Overlay::copyKept() const {
    int op = 0;
    int src = 0;
    int dst = 0;
    al_get_blender(&op, &src, &dst);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    al_hold_bitmap_drawing(true);
    for (const PixelBox& b : boxes) {
        if (b.w > 0 && b.h > 0) {
            const auto x = static_cast<float>(b.x);
            const auto y = static_cast<float>(b.y);
            al_draw_bitmap_region(kept, x, y, static_cast<float>(b.w), static_cast<float>(b.h), x,
                                  y, 0);
        }
    }
    al_hold_bitmap_drawing(false);
    al_set_blender(op, src, dst);
}

bool drawsAnyGlyph(const ALLEGRO_FONT* font, std::string_view text) {
    ALLEGRO_USTR_INFO info;
    const ALLEGRO_USTR* ustr = al_ref_buffer(&info, text.data(), text.size());
    int pos = 0;
    for (int32_t c = al_ustr_get_next(ustr, &pos); c >= 0; c = al_ustr_get_next(ustr, &pos)) {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        if (al_get_glyph_dimensions(font, c, &x, &y, &w, &h) && w > 0 && h > 0) {
            return true;
        }
    }
    return false;
}

}  // namespace tolvar
