#include <emscripten.h>

#include <memory>
#include <vector>

#include "window/Desktop.h"

namespace tolvar {

namespace {

// The screen in CSS pixels, and the canvas's place in the page: the page is the desktop here,
// and it lays the canvas out itself.
// clang-format off
EM_JS(int, screenWidth, (), { return screen.width | 0; });
EM_JS(int, screenHeight, (), { return screen.height | 0; });
EM_JS(int, canvasLeft, (), {
    return Math.round(Module.canvas.getBoundingClientRect().left + window.scrollX);
});
EM_JS(int, canvasTop, (), {
    return Math.round(Module.canvas.getBoundingClientRect().top + window.scrollY);
});
// clang-format on

// One monitor, the screen: a page knows of no other, and the browser's full-screen takes the
// screen the browser window stands on. The canvas's place is read when asked (a call into the
// page, no server), so a page that scrolls or reflows is followed.
class WebDesktop final : public Desktop {
  public:
    bool open() override {
        screen = {0, {0, 0, screenWidth(), screenHeight()}, 0.0};
        list = {screen};
        return true;
    }
    void track(ALLEGRO_DISPLAY* display) override { static_cast<void>(display); }
    Changes poll() override {
        Changes changes;
        const MonitorRect now{0, 0, screenWidth(), screenHeight()};
        if (now.x2 != screen.rect.x2 || now.y2 != screen.rect.y2) {
            screen.rect = now;
            list = {screen};
            changes.monitors = true;
        }
        return changes;
    }
    const std::vector<DesktopMonitor>& monitors() const override { return list; }
    bool windowPosition(int& x, int& y) const override {
        x = canvasLeft();
        y = canvasTop();
        return true;
    }
    bool placesFromAdapterCorner() const override { return false; }
    // Nothing moves the canvas but the page's own layout.
    bool keepsGrownWindowsOnMonitor() const override { return true; }

  private:
    DesktopMonitor screen{};
    std::vector<DesktopMonitor> list;
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop() { return std::make_unique<WebDesktop>(); }

}  // namespace tolvar
