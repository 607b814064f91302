#include <gtest/gtest.h>
#include <tolvar/window/Layout.h>

#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Rects.h"

using namespace tolvar;

namespace {

struct LayoutCase {
    MonitorRect monitor;
    int screenW, screenH;
    int scaleX, scaleY, scale;
    float scaledW, scaledH, offsetX, offsetY;
};

TEST(FullscreenLayout, LargestWholeScaleCentred) {
    const LayoutCase cases[] = {
        {rect(0, 0, 1920, 1080), 320, 240, 6, 4, 4, 1280, 960, 320, 60},
        {rect(0, 0, 1366, 768), 400, 300, 3, 2, 2, 800, 600, 283, 84},
        {rect(0, 0, 1920, 1080), 256, 224, 7, 4, 4, 1024, 896, 448, 92},
        {rect(0, 0, 1365, 768), 320, 240, 4, 3, 3, 960, 720, 202.5f, 24},
        // Only the monitor's size counts, not where it stands on the desktop.
        {rect(1920, 0, 3286, 768), 320, 240, 4, 3, 3, 960, 720, 203, 24},
        {rect(-1366, -100, 0, 668), 320, 240, 4, 3, 3, 960, 720, 203, 24},
        // Exactly fitting: no bars.
        {rect(0, 0, 1280, 960), 320, 240, 4, 4, 4, 1280, 960, 0, 0},
        // Smaller than the logical size in one direction, then in both: never scale 0 (a
        // black screen), the middle of the image at 1:1, centred.
        {rect(0, 0, 1920, 200), 320, 240, 6, 0, 1, 320, 240, 800, -20},
        {rect(0, 0, 300, 1080), 320, 240, 0, 4, 1, 320, 240, -10, 420},
        {rect(0, 0, 101, 51), 320, 240, 0, 0, 1, 320, 240, -109.5f, -94.5f},
        {rect(0, 0, 0, 0), 320, 240, 0, 0, 1, 320, 240, -160, -120},
    };
    for (const LayoutCase& c : cases) {
        const FullscreenLayout l = fittedLayout(c.monitor.x2 - c.monitor.x1,
                                                c.monitor.y2 - c.monitor.y1, c.screenW, c.screenH);
        SCOPED_TRACE(::testing::Message()
                     << "monitor " << c.monitor.x1 << "," << c.monitor.y1 << "-" << c.monitor.x2
                     << "," << c.monitor.y2 << " logical " << c.screenW << "x" << c.screenH);
        EXPECT_EQ(l.monitorW, c.monitor.x2 - c.monitor.x1);
        EXPECT_EQ(l.monitorH, c.monitor.y2 - c.monitor.y1);
        EXPECT_EQ(l.scaleX, c.scaleX);
        EXPECT_EQ(l.scaleY, c.scaleY);
        EXPECT_EQ(l.scale, c.scale);
        EXPECT_FLOAT_EQ(l.scaledW, c.scaledW);
        EXPECT_FLOAT_EQ(l.scaledH, c.scaledH);
        EXPECT_FLOAT_EQ(l.offsetX, c.offsetX);
        EXPECT_FLOAT_EQ(l.offsetY, c.offsetY);
    }
}

// A drawable of the window manager's choosing (a tiling one's, or one not yet full-screen):
// the zoom, or the largest whole scale under it that fits, centred; full-screen has no cap.
TEST(FittedLayout, TheZoomOrLessCentredInTheDrawable) {
    struct Case {
        int areaW, areaH, maxScale;
        int scale;
        float offsetX, offsetY;
        bool covers;
    };
    const Case cases[] = {
        {640, 480, 2, 2, 0, 0, true},           // the window the zoom asked for
        {1920, 1080, 2, 2, 640, 300, false},    // tiled larger: the zoom, centred
        {1920, 1080, 0, 4, 320, 60, false},     // full-screen: no cap
        {959, 1060, 3, 2, 159.5f, 290, false},  // tiled narrower than the zoom: less
        {500, 200, 4, 1, 90, -20, false},       // shorter than the screen: 1:1, the middle
        {300, 200, 4, 1, -10, -20, true},       // smaller both ways: nothing left to clear
        {641, 480, 2, 2, 0.5f, 0, false},       // one column over: a bar to clear
        {0, 0, 1, 1, -160, -120, true},         // no drawable yet
        {-5, 480, 2, 1, -162.5f, 120, false},   // a bogus size never gives scale 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.areaW << "x" << c.areaH << " at most " << c.maxScale);
        const FullscreenLayout l = fittedLayout(c.areaW, c.areaH, 320, 240, c.maxScale);
        EXPECT_EQ(l.scale, c.scale);
        EXPECT_FLOAT_EQ(l.scaledW, 320.0f * static_cast<float>(c.scale));
        EXPECT_FLOAT_EQ(l.scaledH, 240.0f * static_cast<float>(c.scale));
        EXPECT_FLOAT_EQ(l.offsetX, c.offsetX);
        EXPECT_FLOAT_EQ(l.offsetY, c.offsetY);
        EXPECT_EQ(coversArea(l), c.covers);
    }
}

TEST(MonitorAt, FirstMonitorContainingTheCornerElseZero) {
    const std::vector<MonitorRect> sideBySide = {rect(0, 0, 1920, 1080), rect(1920, 0, 3286, 768)};
    const std::vector<MonitorRect> overlapping = {rect(0, 0, 1920, 1080), rect(0, 0, 1366, 768),
                                                  rect(1920, 0, 3840, 1080)};
    const std::vector<MonitorRect> leftOfPrimary = {rect(0, 0, 1920, 1080), rect(-1366, 0, 0, 768)};
    struct Case {
        const std::vector<MonitorRect>* monitors;
        int x, y, expected;
    };
    const Case cases[] = {
        {&sideBySide, 0, 0, 0},        {&sideBySide, 100, 50, 0},   {&sideBySide, 1919, 1079, 0},
        {&sideBySide, 1920, 0, 1},  // x2 is exclusive: the right edge belongs to the next monitor
        {&sideBySide, 3285, 767, 1},   {&sideBySide, 3286, 0, 0},  // right of everything
        {&sideBySide, 2000, 768, 0},                               // below the smaller monitor
        {&sideBySide, -5, 10, 0},  // dragged partly off every monitor
        {&sideBySide, 10, -5, 0},      {&overlapping, 100, 100, 0},  // first match wins
        {&overlapping, 1920, 100, 2},  {&leftOfPrimary, -1, 0, 1},  {&leftOfPrimary, -1366, 767, 1},
        {&leftOfPrimary, -1367, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(monitorAt(*c.monitors, c.x, c.y), c.expected) << "at " << c.x << "," << c.y;
    }
    EXPECT_EQ(monitorAt({}, 10, 10), 0);
}

TEST(UsableAdapter, MissingAdaptersFallBackToTheFirst) {
    struct Case {
        int requested, count, expected;
    };
    const Case cases[] = {
        {0, 2, 0},     {1, 2, 1}, {2, 2, 0}, {7, 2, 0}, {-1, 2, -1}, {-2, 2, 0},
        {-1000, 1, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {-1, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(usableAdapter(c.requested, c.count), c.expected)
            << "monitor " << c.requested << " of " << c.count;
    }
}

TEST(CentredOn, CentresRelativeToTheMonitorCorner) {
    struct Case {
        MonitorRect monitor;
        int w, h, x, y;
    };
    const Case cases[] = {
        {rect(0, 0, 1920, 1080), 640, 480, 640, 300}, {rect(1920, 0, 3286, 768), 960, 720, 203, 24},
        {rect(0, 0, 1366, 768), 1366, 768, 0, 0},     {rect(0, 0, 1365, 767), 320, 240, 522, 263},
        {rect(0, 0, 1366, 768), 1600, 1200, 0, 0},  // too large: its corner, never off the monitor
    };
    for (const Case& c : cases) {
        const WindowPosition p = centredOn(c.monitor, c.w, c.h);
        EXPECT_EQ(p.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(p.y, c.y) << c.w << "x" << c.h;
    }
}

}  // namespace

namespace {

TEST(KeptInside, MovesAWindowOnlyAsFarAsItsMonitorNeeds) {
    const MonitorRect second = rect(1920, 0, 3286, 768);
    struct Case {
        int x, y, w, h, expectedX, expectedY;
    };
    const Case cases[] = {
        {2000, 100, 640, 480, 2000, 100},  // inside: stays
        {1920, 0, 1366, 768, 1920, 0},     // exactly filling: stays
        {1800, 100, 640, 480, 1920, 100},  // sticking out left
        {3000, 100, 640, 480, 2646, 100},  // sticking out right
        {2000, 700, 640, 480, 2000, 288},  // sticking out below
        {2000, -50, 640, 480, 2000, 0},    // sticking out above
        {100, 900, 640, 480, 1920, 288},   // on another monitor altogether
        {2000, 100, 1600, 1200, 1920, 0},  // larger than the monitor: its corner
    };
    for (const Case& c : cases) {
        const WindowPosition p = keptInside(second, c.x, c.y, c.w, c.h);
        EXPECT_EQ(p.x, c.expectedX) << c.w << "x" << c.h << " at " << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.expectedY) << c.w << "x" << c.h << " at " << c.x << "," << c.y;
    }
}

}  // namespace

namespace {

TEST(OntoMonitors, MovesOnlyAWindowPartlyOnNoMonitor) {
    const std::vector<MonitorRect> both = {rect(0, 0, 1920, 1080), rect(1920, 0, 3286, 768)};
    const std::vector<MonitorRect> first = {both[0]};
    const std::vector<MonitorRect> second = {rect(0, 0, 1366, 768)};  // moved to the origin
    struct Case {
        const char* what;
        const std::vector<MonitorRect>* monitors;
        int x, y, w, h;
        std::optional<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {"wholly on one", &both, 100, 100, 640, 480, std::nullopt},
        {"across both, every pixel shown", &both, 1700, 100, 640, 480, std::nullopt},
        {"across both, below the shorter one", &both, 1700, 500, 640, 480, {{1920, 288}}},
        // Its monitor switched off: the library leaves 63 columns on the one left.
        {"63 px left on the first", &first, 1857, 100, 640, 480, {{1280, 100}}},
        {"below the first", &first, 200, 1000, 640, 480, {{200, 600}}},
        {"on no monitor at all: onto the first", &second, 2000, 100, 640, 480, {{726, 100}}},
        {"larger than any: the corner of the one showing most",
         &second,
         500,
         300,
         1600,
         1200,
         {{0, 0}}},
        {"no monitor", nullptr, 5000, 5000, 640, 480, std::nullopt},
    };
    const std::vector<MonitorRect> none;
    for (const Case& c : cases) {
        const auto got = ontoMonitors(c.monitors ? *c.monitors : none, c.x, c.y, c.w, c.h);
        SCOPED_TRACE(c.what);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->x, c.expected->first);
            EXPECT_EQ(got->y, c.expected->second);
        }
    }
}

}  // namespace

namespace {

TEST(MaxDisplaySide, TheWindowSystemLimitLoweredByTheDriver) {
    EXPECT_EQ(maxDisplaySide(16384), 16384);
    EXPECT_EQ(maxDisplaySide(65536), kMaxWindowSide);
    EXPECT_EQ(maxDisplaySide(0), kMaxWindowSide);  // unknown
    EXPECT_EQ(maxDisplaySide(-1), kMaxWindowSide);
    EXPECT_TRUE(sideWithin(16384, 1, 16384));
    EXPECT_FALSE(sideWithin(16385, 1, 16384));
    EXPECT_FALSE(sideWithin(1, 65536, kMaxWindowSide));
}

}  // namespace

namespace {

struct PixelCase {
    int x, y;
    std::optional<LogicalPoint> expected;  // none: the point shows no pixel of the image
};

void expectPixels(const ImagePlacement& image, const std::vector<PixelCase>& cases) {
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << image.screenW << "x" << image.screenH << " scale " << image.scale << " at "
                     << image.offsetX << "," << image.offsetY << ": display pixel " << c.x << ","
                     << c.y);
        const std::optional<LogicalPoint> got = logicalPixelAt(image, c.x, c.y);
        ASSERT_EQ(got.has_value(), c.expected.has_value())
            << (got ? "got " + std::to_string(got->x) + "," + std::to_string(got->y) : "got none");
        if (got) {
            EXPECT_EQ(got->x, c.expected->x);
            EXPECT_EQ(got->y, c.expected->y);
        }
    }
}

ImagePlacement fullscreenImage(const MonitorRect& monitor, int screenW, int screenH) {
    const FullscreenLayout l =
        fittedLayout(monitor.x2 - monitor.x1, monitor.y2 - monitor.y1, screenW, screenH);
    return {screenW, screenH, l.scale, l.offsetX, l.offsetY};
}

const std::optional<LogicalPoint> kNone;

std::optional<LogicalPoint> at(int x, int y) { return LogicalPoint{x, y}; }

TEST(LogicalPixelAt, WindowedEveryZoomSquareStartsAtTheCorner) {
    expectPixels({320, 240, 1, 0.0f, 0.0f}, {{0, 0, at(0, 0)},
                                             {319, 239, at(319, 239)},
                                             {320, 0, kNone},  // one past the last column
                                             {0, 240, kNone},
                                             {-1, 0, kNone},
                                             {0, -1, kNone}});
    expectPixels({320, 240, 3, 0.0f, 0.0f},
                 {{0, 0, at(0, 0)},
                  {2, 2, at(0, 0)},  // the last display pixel of the first square
                  {3, 2, at(1, 0)},
                  {2, 3, at(0, 1)},
                  {958, 717, at(319, 239)},
                  {959, 719, at(319, 239)},
                  {960, 719, kNone},
                  {959, 720, kNone},
                  {-1, -1, kNone}});
    expectPixels({256, 224, 4, 0.0f, 0.0f},
                 {{7, 7, at(1, 1)}, {8, 7, at(2, 1)}, {1023, 895, at(255, 223)}, {1024, 0, kNone}});
}

TEST(LogicalPixelAt, FullscreenImageBetweenTheBars) {
    // 1920x1080, 320x240: scale 4 at (320, 60).
    expectPixels(fullscreenImage(rect(0, 0, 1920, 1080), 320, 240),
                 {{320, 60, at(0, 0)},
                  {323, 63, at(0, 0)},
                  {324, 64, at(1, 1)},
                  {319, 60, kNone},  // left bar
                  {320, 59, kNone},  // top bar
                  {1599, 1019, at(319, 239)},
                  {1600, 1019, kNone},  // right bar
                  {1599, 1020, kNone},  // bottom bar
                  {0, 0, kNone},
                  {1919, 1079, kNone}});
    // The display is the monitor, wherever the monitor stands on the desktop.
    expectPixels(fullscreenImage(rect(1920, 0, 3286, 768), 320, 240),
                 {{203, 24, at(0, 0)}, {202, 24, kNone}, {1162, 743, at(319, 239)}});
}

TEST(LogicalPixelAt, HalfPixelOffsetPutsPixelCentresOnTheSquaresEdges) {
    // 1366 - 3 x 321 = 403 columns left over: the image starts at 201.5, so pixel 201's
    // centre is its left edge, and every third centre is the edge between two squares.
    expectPixels(fullscreenImage(rect(0, 0, 1366, 768), 321, 240), {{200, 24, kNone},
                                                                    {201, 24, at(0, 0)},
                                                                    {203, 24, at(0, 0)},
                                                                    {204, 24, at(1, 0)},
                                                                    {1163, 743, at(320, 239)},
                                                                    {1164, 743, kNone}});
    // 1365 - 960 = 405: the image starts at 202.5.
    expectPixels(fullscreenImage(rect(0, 0, 1365, 768), 320, 240), {{201, 24, kNone},
                                                                    {202, 24, at(0, 0)},
                                                                    {204, 24, at(0, 0)},
                                                                    {205, 24, at(1, 0)},
                                                                    {1161, 24, at(319, 0)},
                                                                    {1162, 24, kNone}});
    // The same down the rows: 1081 - 960 = 121, the image starts at row 60.5.
    expectPixels(fullscreenImage(rect(0, 0, 1920, 1081), 320, 240), {{320, 59, kNone},
                                                                     {320, 60, at(0, 0)},
                                                                     {320, 63, at(0, 0)},
                                                                     {320, 64, at(0, 1)},
                                                                     {320, 1019, at(0, 239)},
                                                                     {320, 1020, kNone}});
}

TEST(LogicalPixelAt, ADrawableSmallerThanTheScreenShowsItsMiddle) {
    // 300x1080: 1:1, ten columns cut off each side.
    expectPixels(fullscreenImage(rect(0, 0, 300, 1080), 320, 240),
                 {{0, 420, at(10, 0)}, {299, 659, at(309, 239)}, {0, 419, kNone}, {0, 660, kNone}});
}

TEST(LogicalPixelAt, NoPixelWhereNothingIsDrawn) {
    // Scale 0 draws nothing, so no point (not the corner, not the offset) shows a pixel.
    expectPixels({320, 240, 0, 10.0f, 20.0f}, {{0, 0, kNone}, {10, 20, kNone}, {150, 540, kNone}});
    // Points at the ends of the int range neither overflow nor wrap onto the image.
    expectPixels({320, 240, 4, 320.0f, 60.0f}, {{INT_MAX, 100, kNone},
                                                {INT_MIN, 100, kNone},
                                                {400, INT_MAX, kNone},
                                                {400, INT_MIN, kNone}});
    expectPixels({320, 240, 1, 0.0f, 0.0f}, {{INT_MIN, INT_MIN, kNone}});
}

}  // namespace
