#pragma once

#include <allegro5/allegro_font.h>

#include <array>
#include <string>
#include <string_view>

namespace tolvar {

// What the test scene's overlay shows that can change from frame to frame.
struct OverlayValues {
    int monitor = 0;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const OverlayValues& o) const {
        return monitor == o.monitor && x == o.x && y == o.y && w == o.w && h == o.h;
    }
};

struct OverlayLine {
    std::string text;
    ALLEGRO_COLOR colour;
    float x;
    float y;
};

using OverlayLines = std::array<OverlayLine, 5>;

// The overlay's five lines, in drawing order, for a buffer screenH pixels high.
OverlayLines overlayLines(const OverlayValues& v, int screenH);

// A rectangle of whole buffer pixels; empty when w or h is 0.
struct PixelBox {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// The buffer pixels a line's glyphs can touch: the text's bounding box (offset bbX, bbY and
// size bbW x bbH from where it is drawn, at x, y) grown by margin on every side for the
// glyphs' antialiased edges, within a bufferW x bufferH buffer.
PixelBox lineBox(float x, float y, int bbX, int bbY, int bbW, int bbH, int margin, int bufferW,
                 int bufferH);

// True when at least one character of text has a glyph that covers a pixel. A font can load
// and still draw nothing: a bitmap-font file without characters, or TrueType at a size it
// cannot render.
bool drawsAnyGlyph(const ALLEGRO_FONT* font, std::string_view text);

// The overlay as last drawn. Drawing the text again every frame costs far more than copying
// its pixels, so while the values stay the same the lines' pixels are copied from the last
// frame that drew them. The copies are of finished frame pixels (the text already blended over
// the background and outline), so the frame stays exactly as drawing the text would make it.
class Overlay {
  public:
    Overlay() = default;
    ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;
    Overlay(Overlay&&) = delete;
    Overlay& operator=(Overlay&&) = delete;

    // Draws the lines into buffer, the current target, over the scene's background.
    void draw(ALLEGRO_BITMAP* buffer, const ALLEGRO_FONT* font, const OverlayValues& v);

  private:
    static void drawText(const ALLEGRO_FONT* font, const OverlayLines& lines);
    void keep(ALLEGRO_BITMAP* buffer, const ALLEGRO_FONT* font, const OverlayLines& lines,
              const OverlayValues& v);
    void copyKept() const;

    ALLEGRO_BITMAP* kept = nullptr;  // a copy of the last frame that drew the text
    const ALLEGRO_BITMAP* keptFrom = nullptr;
    const ALLEGRO_FONT* keptFont = nullptr;
    OverlayValues keptValues;
    bool drawnBefore = false;
    bool cannotKeep = false;    // the copy could not be made on the GPU
    OverlayValues drawnValues;  // what the last frame that drew the text showed
    std::array<PixelBox, 5> boxes{};
};

}  // namespace tolvar
