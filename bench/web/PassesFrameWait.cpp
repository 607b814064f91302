// The wait of the passes loop (web_probe_passes), linked in place of the shell's
// window/web/WebFrameWait.cpp: the browser calls one pass per animation frame, so no wait can
// yield inside one.
#include <emscripten.h>

#include <memory>

#include "window/FrameWait.h"

namespace tolvar {

namespace {

class PassesFrameWait final : public FrameWait {
  public:
    double now() const override { return emscripten_get_now() / 1000.0; }
    void until(double deadline) override { static_cast<void>(deadline); }
};

}  // namespace

std::unique_ptr<FrameWait> makeFrameWait() { return std::make_unique<PassesFrameWait>(); }

}  // namespace tolvar
