#pragma once

#include <allegro5/allegro.h>

#include <optional>
#include <vector>

namespace tolvar {

// A monitor's corners in desktop pixels: x1, y1 inclusive, x2, y2 exclusive.
using MonitorRect = ALLEGRO_MONITOR_INFO;

// Where the logical screen goes in an area (a full-screen monitor, or the drawable the window
// really has): the largest whole scale that fits, centred. Offsets stay fractional on an odd
// leftover. scaleX and scaleY are what each side alone allows (0 when the area is smaller than
// the logical screen); scale is never below 1, so an area too small for the whole screen shows
// its middle at 1:1 rather than nothing.
struct FullscreenLayout {
    int monitorW = 0;
    int monitorH = 0;
    int scaleX = 0;
    int scaleY = 0;
    int scale = 0;
    float scaledW = 0.0f;
    float scaledH = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

// For an area of areaW x areaH pixels (a monitor's size, full-screen), the scale at most
// maxScale when it is positive (a window at zoom 2 that the window manager makes larger still
// shows zoom 2, centred).
FullscreenLayout fittedLayout(int areaW, int areaH, int screenW, int screenH, int maxScale = 0);

// Index of the first monitor containing the point, 0 when none does.
int monitorAt(const std::vector<MonitorRect>& monitors, int x, int y);

// True when the image covers every pixel of its area, so drawing it leaves no bar to clear.
bool coversArea(const FullscreenLayout& layout);

// The adapter to create the display on: -1 (the library's default) and existing
// adapters stand, anything else falls back to adapter 0.
int usableAdapter(int requested, int adapterCount);

struct WindowPosition {
    int x = 0;
    int y = 0;
};

// Top-left corner, relative to the monitor's own top-left, that centres a window
// on it; a window larger than the monitor starts at its corner.
WindowPosition centredOn(const MonitorRect& monitor, int windowW, int windowH);

// The nearest position at which the window lies wholly on the monitor (its corner when the
// window is larger); a window already inside keeps its position.
WindowPosition keptInside(const MonitorRect& monitor, int x, int y, int windowW, int windowH);

// Where a window that is partly on no monitor (its own switched off) goes: wholly onto the
// monitor that shows most of it, or onto the first when none shows any. None when every pixel
// of it is on a monitor already, or there is no monitor.
std::optional<WindowPosition> ontoMonitors(const std::vector<MonitorRect>& monitors, int x, int y,
                                           int windowW, int windowH);

// X11 carries window sizes in 16 bits; a larger request is a protocol error that ends the
// process from inside the library, so no display side may pass this.
constexpr int kMaxWindowSide = 32767;

// The largest display side that can be created and drawn whole: the window system's limit,
// lowered to the graphics driver's largest surface when that is known (positive).
int maxDisplaySide(int driverMaxSurface);

inline bool sideWithin(int w, int h, int limit) { return w <= limit && h <= limit; }

// A logical pixel: column x and row y of the buffer, (0, 0) at its top-left corner.
struct LogicalPoint {
    int x;
    int y;
};

// Where presentation draws the screenW x screenH buffer on the display: each logical pixel
// becomes a scale x scale square, the buffer's top-left corner at (offsetX, offsetY) display
// pixels. Windowed: the zoom at (0, 0); full-screen: the layout's scale and offsets.
struct ImagePlacement {
    int screenW;
    int screenH;
    int scale;
    float offsetX;
    float offsetY;
};

// The logical pixel shown at display pixel (x, y), which covers [x, x + 1) x [y, y + 1): the
// one whose drawn square holds that pixel's centre, as a nearest-pixel blit samples it, also
// when a half-pixel offset puts the centres on the squares' edges. None when the centre is
// off the image: in the bars, past its last pixel, or anywhere when the scale is 0 (nothing
// is drawn).
std::optional<LogicalPoint> logicalPixelAt(const ImagePlacement& image, int x, int y);

}  // namespace tolvar
