// The Windows build's SDL2 program draws its lines with sdl_text_freetype.h, where Linux uses
// SDL2_ttf: the comparison is fair only while both make the same surfaces. Renders each line
// both ways, on the same FreeType, and fails on a difference in size, in colour under the ink,
// or in coverage beyond rounding.
//
//   tolvar_bench_sdl_text_check FONT SIZE

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdl_text_freetype.h"

namespace {

// SDL2_ttf and this code round a glyph's coverage times the colour's alpha differently.
constexpr int kAlphaTolerance = 2;

std::uint32_t pixelAt(SDL_Surface* s, int x, int y) {
    std::uint32_t p = 0;
    std::memcpy(&p,
                static_cast<const std::uint8_t*>(s->pixels) +
                    static_cast<std::ptrdiff_t>(y) * s->pitch + static_cast<std::ptrdiff_t>(x) * 4,
                sizeof p);
    return p;
}

// Why the two surfaces differ, printed; false when they do.
bool same(SDL_Surface* ttf, SDL_Surface* ft, const char* text) {
    if (!ttf || !ft) {
        std::printf("'%s': no surface (SDL2_ttf %p, FreeType %p): %s\n", text,
                    static_cast<void*>(ttf), static_cast<void*>(ft), SDL_GetError());
        return false;
    }
    if (ttf->w != ft->w || ttf->h != ft->h || ft->format->format != SDL_PIXELFORMAT_ARGB8888) {
        std::printf("'%s': %dx%d %s from SDL2_ttf, %dx%d %s from FreeType\n", text, ttf->w, ttf->h,
                    SDL_GetPixelFormatName(ttf->format->format), ft->w, ft->h,
                    SDL_GetPixelFormatName(ft->format->format));
        return false;
    }
    SDL_Surface* want = SDL_ConvertSurfaceFormat(ttf, SDL_PIXELFORMAT_ARGB8888, 0);
    bool ok = want != nullptr;
    for (int y = 0; ok && y < ft->h; ++y) {
        for (int x = 0; ok && x < ft->w; ++x) {
            const std::uint32_t a = pixelAt(want, x, y);
            const std::uint32_t b = pixelAt(ft, x, y);
            const int alphaA = static_cast<int>(a >> 24);
            const int alphaB = static_cast<int>(b >> 24);
            const bool colourOk = alphaA == 0 || (a & 0xFFFFFFu) == (b & 0xFFFFFFu);
            if (std::abs(alphaA - alphaB) > kAlphaTolerance || !colourOk) {
                std::printf("'%s': at (%d, %d) %08x from SDL2_ttf, %08x from FreeType\n", text, x,
                            y, static_cast<unsigned>(a), static_cast<unsigned>(b));
                ok = false;
            }
        }
    }
    SDL_FreeSurface(want);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tolvar_bench_sdl_text_check FONT SIZE\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (TTF_Init() != 0 || !tolvar::bench::ftInit()) {
        std::printf("cannot start SDL2_ttf or FreeType: %s\n", SDL_GetError());
        return 1;
    }
    TTF_Font* ttf = TTF_OpenFont(argv[1], size);
    tolvar::bench::FtFont* ft = tolvar::bench::ftOpenFont(argv[1], size);
    if (!ttf || !ft) {
        std::printf("cannot open %s at %d: %s\n", argv[1], size, SDL_GetError());
        return 1;
    }
    struct Line {
        const char* text;
        SDL_Color colour;
    };
    // The frame's lines in their colours; text beyond ASCII (two-, three- and four-byte UTF-8,
    // some of it missing from the font) in a colour half transparent. No kerned pair: there the
    // two differ by design (sdl_text_freetype.h).
    const Line lines[] = {
        {"<currentMonitor> 0", {250, 250, 250, 255}},
        {"<Window Pos> 640 , 300", {0, 250, 250, 255}},
        {"<Window Size> 640 , 480", {0, 250, 250, 255}},
        {"<Alt + Enter> FULLSCREEN", {200, 100, 80, 255}},
        {"<Alt + 1/2/3/4> WINDOWED", {200, 100, 180, 255}},
        {"n\xc3\xb6lv\xc3\xa4r \xe2\x82\xac \xf0\x9f\x8e\xae \xc3\xb1", {10, 200, 30, 128}},
    };
    int failed = 0;
    for (const Line& l : lines) {
        SDL_Surface* a = TTF_RenderUTF8_Blended(ttf, l.text, l.colour);
        SDL_Surface* b = tolvar::bench::ftRenderUtf8Blended(ft, l.text, l.colour);
        if (!same(a, b, l.text)) {
            ++failed;
        }
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
    }
    tolvar::bench::ftCloseFont(ft);
    TTF_CloseFont(ttf);
    tolvar::bench::ftQuit();
    TTF_Quit();
    std::printf("%d of %zu lines differ\n", failed, sizeof lines / sizeof lines[0]);
    return failed == 0 ? 0 : 1;
}
