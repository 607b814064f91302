#include <gtest/gtest.h>

#include <optional>

#include "window/BufferBlit.h"

using namespace tolvar;

namespace {

struct PlaceCase {
    float x, y, w, h;
    int displayH;
    int x0, y0, x1, y1;
};

// OpenGL counts rows from the bottom: the image's top edge is displayH - y.
TEST(GlWindowRect, TopLeftPlacementCountedFromTheBottom) {
    const PlaceCase cases[] = {
        // Windowed: the image fills the display.
        {0, 0, 320, 240, 240, 0, 0, 320, 240},
        {0, 0, 1280, 960, 960, 0, 0, 1280, 960},
        // Full-screen, centred with bars on every side.
        {320, 60, 1280, 960, 1080, 320, 60, 1600, 1020},
        {203, 24, 960, 720, 768, 203, 24, 1163, 744},
        // Nearer the top than the bottom: the rows flip.
        {0, 10, 100, 100, 200, 0, 90, 100, 190},
        // A display the library has not yet seen resized: still counted from its height.
        {0, 0, 640, 480, 960, 0, 480, 640, 960},
    };
    for (const PlaceCase& c : cases) {
        const std::optional<GlWindowRect> r = glWindowRect(c.x, c.y, c.w, c.h, c.displayH);
        ASSERT_TRUE(r.has_value()) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(r->x0, c.x0) << c.x << "," << c.y;
        EXPECT_EQ(r->y0, c.y0) << c.x << "," << c.y;
        EXPECT_EQ(r->x1, c.x1) << c.x << "," << c.y;
        EXPECT_EQ(r->y1, c.y1) << c.x << "," << c.y;
    }
}

// A half-pixel offset (an odd leftover on the monitor) or an empty image is left to the drawn
// copy, which rounds it as before.
TEST(GlWindowRect, NoneOffWholePixelsOrEmpty) {
    const PlaceCase cases[] = {
        {202.5f, 24, 960, 720, 768, 0, 0, 0, 0},
        {203, 0.5f, 960, 720, 768, 0, 0, 0, 0},
        {0, 0, 0, 0, 768, 0, 0, 0, 0},
        {0, 0, 320.25f, 240, 240, 0, 0, 0, 0},
    };
    for (const PlaceCase& c : cases) {
        EXPECT_FALSE(glWindowRect(c.x, c.y, c.w, c.h, c.displayH).has_value())
            << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

}  // namespace
