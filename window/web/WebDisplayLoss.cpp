#include <emscripten.h>

#include "window/DisplayLoss.h"

namespace tolvar {

namespace {

// clang-format off
// The browser tells of a loss only by the canvas's event: the calls into a lost context return
// nothing and fail silently.
EM_JS(void, listenForLoss, (), {
    Module.canvas.addEventListener("webglcontextlost", () => { Module.tolvarContextLost = true; });
});
EM_JS(int, contextLost, (), { return Module.tolvarContextLost ? 1 : 0; });
// clang-format on

}  // namespace

void watchDisplayLoss() { listenForLoss(); }

std::string displayLossReason() {
    return contextLost() ? "the page's WebGL context was lost: the game cannot draw any more"
                         : std::string{};
}

}  // namespace tolvar
