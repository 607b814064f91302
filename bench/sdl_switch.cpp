// The mode switch as an SDL2 program does it, for bench/switch.py: a 640 x 480 window drawing a
// plain frame 60 times a second (waiting with SDL_Delay), Alt+Enter switching with
// SDL_SetWindowFullscreen(SDL_WINDOW_FULLSCREEN_DESKTOP) and back, Escape or the close quits.
//
//   tolvar_bench_sdl_switch TITLE

#include <SDL.h>

#include <cstdio>

namespace {

// The pass's events: false once the program is to end. Alt+Enter switches the mode.
bool takeEvents(SDL_Window* window, bool& fullscreen) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            return false;
        }
        if (event.type != SDL_KEYDOWN || event.key.repeat) {
            continue;
        }
        if (event.key.keysym.sym == SDLK_ESCAPE) {
            return false;
        }
        if (event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_LALT) != 0) {
            fullscreen = !fullscreen;
            SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        }
    }
    return true;
}

void drawFrame(SDL_Renderer* renderer) {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_SetRenderDrawColor(renderer, 20, 20, 60, 255);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, 200, 200, 200, 255);
    const SDL_Rect outline{0, 0, w, h};
    SDL_RenderDrawRect(renderer, &outline);
    SDL_RenderPresent(renderer);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tolvar_bench_sdl_switch TITLE\n");
        return 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow(argv[1], SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                          SDL_WINDOWPOS_CENTERED_DISPLAY(0), 640, 480, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        if (window) {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
        return 1;
    }
    bool fullscreen = false;
    const Uint64 hz = SDL_GetPerformanceFrequency();
    Uint64 next = SDL_GetPerformanceCounter();
    while (takeEvents(window, fullscreen)) {
        drawFrame(renderer);
        next += hz / 60;
        const Uint64 now = SDL_GetPerformanceCounter();
        if (next > now) {
            SDL_Delay(static_cast<Uint32>((next - now) * 1000 / hz));
        } else {
            next = now;
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
