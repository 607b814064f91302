#include <tolvar/app/Exit.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace tolvar {

#ifdef __EMSCRIPTEN__
namespace {
// clang-format off
// The page's Module.onExit, called here rather than left to the runtime: Allegro's exit
// handler (al_uninstall_system) yields to the browser through Asyncify, and the runtime, kept
// alive by that, then skips onExit (Emscripten 3.1.6).
EM_JS(void, tellPage, (int status), {
    if (Module.onExit) Module.onExit(status);
});
// clang-format on
}  // namespace
#endif

int exitStatus(int status) {
#ifdef __EMSCRIPTEN__
    tellPage(status);
    // Runs the exit handlers, the library's shutdown among them.
    emscripten_force_exit(status);
#endif
    return status;
}

}  // namespace tolvar
