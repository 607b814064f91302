/* Forced into SDL2's sources for Emscripten releases that lack EM_JS_DEPS (before 3.1.32):
   the marker only lists JavaScript library dependencies, which these releases link anyway. */
#ifndef TOLVAR_EM_JS_DEPS_H
#define TOLVAR_EM_JS_DEPS_H
#include <emscripten/em_js.h>
#ifndef EM_JS_DEPS
#define EM_JS_DEPS(tag, deps)
#endif
#endif
