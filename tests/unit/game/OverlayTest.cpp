/*
 * Checks that the box computed for a line of overlay text covers what is drawn and stays within
 * the buffer. The first test feeds lineBox plain numbers. The second draws the lines from
 * overlayLines with a real font, passes Allegro's measured text bounds to lineBox, and then scans
 * the bitmap for pixels outside the result.
 */
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "game/Overlay.h"

using namespace tolvar;

namespace {

TEST(LineBox, GrowsByTheMarginAndStaysInTheBuffer) {
    struct Case {
        const char* label;
        float x, y;
        int bbX, bbY, bbW, bbH, margin;
        int x0, y0, w, h;  // expected box
    };
    // The box starts at the text position plus the font's offset, rounded down, then grows by the
    // margin on each side and is cut to 320 x 240. In the first case x is 4 + 1 - 2 = 3 and the
    // width 50 + 2 * 2 = 54. At -0.5 the left edge drops to -1, so cutting at 0 leaves 9 of 10
    // columns. Empty text gives an empty box even with a margin.
    const Case cases[] = {
        {"inside", 4.0f, 2.0f, 1, 3, 50, 9, 2, 3, 3, 54, 13},
        {"no margin", 4.0f, 2.0f, 1, 3, 50, 9, 0, 5, 5, 50, 9},
        {"cut at the top-left corner", 0.0f, 0.0f, 0, 1, 10, 10, 2, 0, 0, 12, 13},
        {"cut at the bottom-right corner", 310.0f, 230.0f, 0, 0, 20, 20, 2, 308, 228, 12, 12},
        {"fraction drops towards lower x", 4.7f, 2.5f, 0, 0, 10, 10, 0, 4, 2, 10, 10},
        {"negative fraction drops too", -0.5f, 0.0f, 0, 0, 10, 10, 0, 0, 0, 9, 10},
        {"empty text", 4.0f, 2.0f, 0, 0, 0, 0, 2, 0, 0, 0, 0},
        {"wholly right of the buffer", 400.0f, 2.0f, 0, 0, 10, 10, 2, 0, 0, 0, 0},
        {"wholly below the buffer", 4.0f, 300.0f, 0, 0, 10, 10, 2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const PixelBox b = lineBox(c.x, c.y, c.bbX, c.bbY, c.bbW, c.bbH, c.margin, 320, 240);
        EXPECT_EQ(b.x, c.x0) << c.label;
        EXPECT_EQ(b.y, c.y0) << c.label;
        EXPECT_EQ(b.w, c.w) << c.label;
        EXPECT_EQ(b.h, c.h) << c.label;
    }
}

// The overlay copies only the lines' boxes from the frame that drew the text: a glyph pixel
// outside its box would be lost. Drawn into memory bitmaps, which need no display.
TEST(LineBox, HoldsEveryPixelTheLineDraws) {
    ASSERT_TRUE(al_init());
    ASSERT_TRUE(al_init_font_addon());
    ASSERT_TRUE(al_init_ttf_addon());
    // Has to be set before the bitmap is created, since the flags apply to new bitmaps only.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    const std::string ttf = std::string(TOLVAR_ASSETS) + "/fonts/DejaVuSans.ttf";
    const int w = 320;
    const int h = 240;
    ALLEGRO_BITMAP* target = al_create_bitmap(w, h);
    ASSERT_NE(target, nullptr);
    al_set_target_bitmap(target);
    const OverlayValues values{1, -1366, 12345, 1920, 1080};
    // Allegro takes a negative size as the total glyph height in pixels instead of the em size, so
    // both ways of measuring are covered.
    for (int size : {9, 14, -12, 40}) {
        ALLEGRO_FONT* font = al_load_font(ttf.c_str(), size, 0);
        ASSERT_NE(font, nullptr) << size;
        for (const OverlayLine& line : overlayLines(values, h)) {
            // Clearing to full transparency for each line means that any pixel with alpha above 0
            // was drawn by this line.
            al_clear_to_color(al_map_rgba(0, 0, 0, 0));
            al_draw_text(font, line.colour, line.x, line.y, 0, line.text.c_str());
            int bbX = 0;
            int bbY = 0;
            int bbW = 0;
            int bbH = 0;
            al_get_text_dimensions(font, line.text.c_str(), &bbX, &bbY, &bbW, &bbH);
            // Margin 0 tests the measured bounds themselves; a margin could hide a pixel that
            // strays past them.
            const PixelBox b = lineBox(line.x, line.y, bbX, bbY, bbW, bbH, 0, w, h);
            int drawn = 0;
            int outside = 0;
            ALLEGRO_LOCKED_REGION* px =
                al_lock_bitmap(target, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_READONLY);
            ASSERT_NE(px, nullptr);
            for (int y = 0; y < h; ++y) {
                // Rows are reached through the pitch, which may differ from 4 * w and may be
                // negative, hence the signed arithmetic.
                const auto* row = static_cast<const unsigned char*>(px->data) +
                                  static_cast<std::ptrdiff_t>(y) * px->pitch;
                for (int x = 0; x < w; ++x) {
                    // In this packed format alpha is the highest byte, which is the fourth in
                    // memory on a little-endian machine.
                    if (row[4 * x + 3] == 0) {
                        continue;
                    }
                    ++drawn;
                    if (x < b.x || x >= b.x + b.w || y < b.y || y >= b.y + b.h) {
                        ++outside;
                    }
                }
            }
            al_unlock_bitmap(target);
            // Without this check a line that drew nothing would pass, having no pixel outside its
            // box.
            EXPECT_GT(drawn, 0) << "size " << size << ", '" << line.text << "'";
            EXPECT_EQ(outside, 0) << "size " << size << ", '" << line.text << "' drew " << drawn
                                  << " pixels";
        }
        al_destroy_font(font);
    }
    al_destroy_bitmap(target);
}

}  // namespace
