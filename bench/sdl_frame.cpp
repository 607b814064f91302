// The test scene's frame drawn by SDL2 and SDL2_ttf as a careful SDL2 programmer would draw it
// (in the Windows build, with FreeType in place of SDL2_ttf: sdl_text_freetype.h):
// the logical-size target cleared, its outline, the five overlay lines each kept in a texture
// rendered again only when its text changes, the target scaled to the window by a whole number,
// presented with no vsync asked for. The frame-loop benchmark drives it through standard input
// and output, so both loops run in one measuring run.
//
//   tolvar_bench_sdl W H FONT SIZE windowed ZOOM | fullscreen MONITOR
// prints "ready" once the window has its size, then answers each line on standard input:
//   run N   N frames, then "ran <wall ns> <cpu ns>" (the window is shown only meanwhile)
//   quit
//   tolvar_bench_sdl W H FONT SIZE windowed ZOOM paced FPS
// draws FPS frames a second, waiting with SDL_Delay, until the window is closed or the process
// ended (the paced comparison times its swaps from outside: swap_clock.cpp).
//   tolvar_bench_sdl --version

#include <SDL.h>
#ifdef TOLVAR_BENCH_FREETYPE
#include "sdl_text_freetype.h"
#else
#include <SDL_ttf.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "warm_up.h"

namespace {

#ifdef TOLVAR_BENCH_FREETYPE
using Font = tolvar::bench::FtFont;
bool textInit() { return tolvar::bench::ftInit(); }
Font* openFont(const char* path, int size) { return tolvar::bench::ftOpenFont(path, size); }
SDL_Surface* renderLine(Font* f, const char* text, SDL_Color c) {
    return tolvar::bench::ftRenderUtf8Blended(f, text, c);
}
void closeFont(Font* f) { tolvar::bench::ftCloseFont(f); }
void textQuit() { tolvar::bench::ftQuit(); }
void printTextVersion() { tolvar::bench::ftPrintVersion(); }
#else
using Font = TTF_Font;
bool textInit() { return TTF_Init() == 0; }
Font* openFont(const char* path, int size) { return TTF_OpenFont(path, size); }
SDL_Surface* renderLine(Font* f, const char* text, SDL_Color c) {
    return TTF_RenderUTF8_Blended(f, text, c);
}
void closeFont(Font* f) { TTF_CloseFont(f); }
void textQuit() { TTF_Quit(); }
void printTextVersion() {
    const SDL_version* t = TTF_Linked_Version();
    std::printf("SDL2_ttf %d.%d.%d\n", t->major, t->minor, t->patch);
}
#endif

long long clockNs(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// One overlay line: its texture is rendered again only when its text changes.
struct Line {
    std::string text;
    SDL_Texture* texture = nullptr;
    SDL_Rect at{};
};

struct Scene {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;
    Font* font = nullptr;
    int w = 0;
    int h = 0;
    SDL_Rect dest{};
    Line lines[5];
};

void drawText(Scene& s, Line& line, const char* text, int x, int y, SDL_Color c) {
    if (!line.texture || line.text != text) {
        SDL_DestroyTexture(line.texture);
        line.texture = nullptr;
        line.text = text;
        SDL_Surface* surface = renderLine(s.font, text, c);
        if (!surface) {
            return;
        }
        line.texture = SDL_CreateTextureFromSurface(s.renderer, surface);
        line.at = {x, y, surface->w, surface->h};
        SDL_FreeSurface(surface);
    }
    SDL_RenderCopy(s.renderer, line.texture, nullptr, &line.at);
}

void frame(Scene& s) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderTarget(s.renderer, s.target);
    SDL_SetRenderDrawColor(s.renderer, 0, 20, 40, 255);
    SDL_RenderClear(s.renderer);
    SDL_SetRenderDrawColor(s.renderer, 200, 200, 100, 255);
    const SDL_Rect outline{0, 0, s.w, s.h};
    SDL_RenderDrawRect(s.renderer, &outline);

    int x = 0;
    int y = 0;
    int ww = 0;
    int wh = 0;
    SDL_GetWindowPosition(s.window, &x, &y);
    SDL_GetWindowSize(s.window, &ww, &wh);
    const int m = SDL_GetWindowDisplayIndex(s.window);
    char line[64];
    std::snprintf(line, sizeof line, "<currentMonitor> %i", m);
    drawText(s, s.lines[0], line, 4, 2, {250, 250, 250, 255});
    std::snprintf(line, sizeof line, "<Window Pos> %i , %i", x, y);
    drawText(s, s.lines[1], line, 4, 16, {0, 250, 250, 255});
    std::snprintf(line, sizeof line, "<Window Size> %i , %i", ww, wh);
    drawText(s, s.lines[2], line, 4, 26, {0, 250, 250, 255});
    drawText(s, s.lines[3], "<Alt + Enter> FULLSCREEN", 4, s.h - 14, {200, 100, 80, 255});
    drawText(s, s.lines[4], "<Alt + 1/2/3/4> WINDOWED", 180, s.h - 14, {200, 100, 180, 255});

    SDL_SetRenderTarget(s.renderer, nullptr);
    SDL_RenderCopy(s.renderer, s.target, nullptr, &s.dest);
    SDL_RenderPresent(s.renderer);
}

// Frames until the window has the wanted size for a few frames in a row (the window manager
// maps and sizes it later), then the warm-up every timed program runs.
bool settle(Scene& s, int wantW, int wantH) {
    const long long start = clockNs(CLOCK_MONOTONIC);
    int steady = 0;
    while (clockNs(CLOCK_MONOTONIC) - start < 10000000000LL) {
        frame(s);
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(s.window, &w, &h);
        steady = (w == wantW && h == wantH) ? steady + 1 : 0;
        if (steady >= 3) {
            for (int i = 0; i < tolvar::bench::kWarmUpFrames; ++i) {
                frame(s);
            }
            return true;
        }
        SDL_Delay(2);
    }
    return false;
}

}  // namespace

// Answers the benchmark's "run N" lines until "quit" or the end of standard input.
int serveRuns(Scene& s, int winW, int winH) {
    char command[64];
    int status = 0;
    while (std::fgets(command, sizeof command, stdin)) {
        int frames = 0;
        if (std::sscanf(command, "run %d", &frames) != 1 || frames < 1) {
            break;
        }
        // Shown only while timed, so the game's window is never covered while it runs.
        SDL_ShowWindow(s.window);
        if (!settle(s, winW, winH)) {
            status = 1;
            break;
        }
        const long long wall = clockNs(CLOCK_MONOTONIC);
        const long long cpu = clockNs(CLOCK_PROCESS_CPUTIME_ID);
        for (int i = 0; i < frames; ++i) {
            frame(s);
        }
        const long long wallNs = clockNs(CLOCK_MONOTONIC) - wall;
        const long long cpuNs = clockNs(CLOCK_PROCESS_CPUTIME_ID) - cpu;
        // Hidden before answering (SDL waits for the window to be unmapped): hiding it and
        // uncovering the game's window would otherwise fall into the game's next timed run.
        SDL_HideWindow(s.window);
        std::printf("ran %lld %lld\n", wallNs, cpuNs);
        std::fflush(stdout);
    }
    return status;
}

// Frames at a set rate, each waited for with SDL_Delay against a fixed schedule of deadlines on
// the performance counter (so the rate does not drift by the milliseconds SDL_Delay rounds).
void runPaced(Scene& s, int fps) {
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 period = freq / static_cast<Uint64>(fps);
    Uint64 next = SDL_GetPerformanceCounter() + period;
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                return;
            }
        }
        frame(s);
        const Uint64 now = SDL_GetPerformanceCounter();
        if (now < next) {
            SDL_Delay(static_cast<Uint32>((next - now) * 1000 / freq));
            next += period;
        } else {
            next = now + period;  // behind: start a new schedule rather than hurry
        }
    }
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        SDL_version v{};
        SDL_GetVersion(&v);
        std::printf("SDL2 %d.%d.%d\n", v.major, v.minor, v.patch);
        printTextVersion();
        return 0;
    }
    const bool paced = argc == 9 && std::strcmp(argv[7], "paced") == 0;
    if (argc != 7 && !paced) {
        std::fprintf(stderr,
                     "usage: tolvar_bench_sdl W H FONT SIZE windowed ZOOM|fullscreen MONITOR "
                     "[paced FPS]\n");
        return 2;
    }
    Scene s;
    s.w = std::atoi(argv[1]);
    s.h = std::atoi(argv[2]);
    const bool fullscreen = std::strcmp(argv[5], "fullscreen") == 0;
    const int n = std::atoi(argv[6]);
    // Nearest-neighbour scaling and the OpenGL renderer, as the game presents; no vsync.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    // main is this program's own, not SDL's (SDL_MAIN_HANDLED in the Windows build).
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !textInit()) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    int winW = s.w * n;
    int winH = s.h * n;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    int pos = SDL_WINDOWPOS_UNDEFINED;
    if (fullscreen) {
        SDL_Rect bounds{};
        SDL_GetDisplayBounds(n, &bounds);
        const int scale = std::max(1, std::min(bounds.w / s.w, bounds.h / s.h));
        winW = bounds.w;
        winH = bounds.h;
        s.dest = {(bounds.w - s.w * scale) / 2, (bounds.h - s.h * scale) / 2, s.w * scale,
                  s.h * scale};
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        pos = static_cast<int>(SDL_WINDOWPOS_UNDEFINED_DISPLAY(static_cast<unsigned>(n)));
    } else {
        s.dest = {0, 0, winW, winH};
    }
    s.window = SDL_CreateWindow("tolvar_bench_sdl", pos, pos, winW, winH, flags);
    s.renderer = s.window ? SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    s.target = s.renderer ? SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888,
                                              SDL_TEXTUREACCESS_TARGET, s.w, s.h)
                          : nullptr;
    s.font = openFont(argv[3], std::atoi(argv[4]));
    if (!s.target || !s.font) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_ShowWindow(s.window);
    const bool ok = settle(s, winW, winH);
    if (ok && paced) {
        runPaced(s, std::atoi(argv[8]));
    }
    SDL_HideWindow(s.window);
    if (!ok) {
        std::fprintf(stderr, "SDL: the window did not reach %dx%d\n", winW, winH);
        return 1;
    }
    if (paced) {
        return 0;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const int status = serveRuns(s, winW, winH);
    for (Line& l : s.lines) {
        SDL_DestroyTexture(l.texture);
    }
    closeFont(s.font);
    SDL_DestroyTexture(s.target);
    SDL_DestroyRenderer(s.renderer);
    SDL_DestroyWindow(s.window);
    textQuit();
    SDL_Quit();
    return status;
}
