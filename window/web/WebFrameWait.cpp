#include <emscripten.h>

#include <memory>

#include "window/FrameWait.h"

namespace tolvar {

namespace {

// clang-format off
// Resolves at the browser's next animation frame: where it composites the canvas, at the
// display's refresh rate.
EM_ASYNC_JS(void, nextAnimationFrame, (), {
    await new Promise(resolve => requestAnimationFrame(resolve));
});
// clang-format on

// The browser shows what the canvas holds only once the program returns to it, and delivers
// input only then: a wait here must yield (emscripten_sleep, through Asyncify), never spin.
class WebFrameWait final : public FrameWait {
  public:
    double now() const override { return emscripten_get_now() / 1000.0; }

    void until(double deadline) override {
        const double left = deadline - now();
        if (left > 0.0) {
            emscripten_sleep(static_cast<unsigned>(left * 1000.0));
        }
    }

    // Every pass ends in a yield to the next animation frame, so a frame drawn is a frame shown
    // and the browser's refresh paces the loop, as vsync does on the desktop.
    void shown() override { nextAnimationFrame(); }
};

}  // namespace

std::unique_ptr<FrameWait> makeFrameWait() { return std::make_unique<WebFrameWait>(); }

}  // namespace tolvar
