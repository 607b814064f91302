// The SDL2 program's overlay text in the Windows build, where there is no SDL2_ttf: a UTF-8 line
// rendered with FreeType (the bundled one the Windows Allegro is built with) to a new surface
// the way TTF_RenderUTF8_Blended renders it. ARGB, the colour in every pixel and the glyphs'
// coverage times its alpha in alpha; one line high, from the font's ascent to its descent,
// the baseline at the ascent; pen advances hinted to whole pixels. As with SDL2_ttf the size is
// in points at 72 dots an inch, so it is the size in pixels. Kerning is the font's kern table's
// in whole pixels: Debian's SDL2_ttf shapes with HarfBuzz (not built for the target here), whose
// kerning can place a glyph of a kerned pair a pixel apart. On the frame's lines the two agree:
// bench.sdl_text_freetype holds them to SDL2_ttf's pixels.
#pragma once

#include <SDL.h>
#include <ft2build.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include FT_FREETYPE_H

namespace tolvar::bench {

// The library every font is opened with, started and ended as TTF_Init and TTF_Quit do theirs.
inline FT_Library& ftLibrary() {
    static FT_Library library = nullptr;
    return library;
}

inline bool ftInit() { return ftLibrary() || FT_Init_FreeType(&ftLibrary()) == 0; }

inline void ftQuit() {
    if (ftLibrary()) {
        FT_Done_FreeType(ftLibrary());
        ftLibrary() = nullptr;
    }
}

struct FtFont {
    FT_Face face = nullptr;
    int ascent = 0;
    int height = 0;
};

// 26.6 fixed point rounded up to whole pixels, as SDL2_ttf rounds the font's metrics.
inline int ftCeil(FT_Long v) { return static_cast<int>((v + 63) / 64); }

inline void ftCloseFont(FtFont* f) {
    if (!f) {
        return;
    }
    if (f->face) {
        FT_Done_Face(f->face);
    }
    delete f;
}

inline FtFont* ftOpenFont(const char* path, int points) {
    auto* f = new FtFont;
    if (FT_New_Face(ftLibrary(), path, 0, &f->face) != 0 ||
        FT_Set_Char_Size(f->face, 0, static_cast<FT_F26Dot6>(points) * 64, 0, 0) != 0) {
        SDL_SetError("FreeType cannot open %s at %d points", path, points);
        ftCloseFont(f);
        return nullptr;
    }
    const FT_Fixed scale = f->face->size->metrics.y_scale;
    f->ascent = ftCeil(FT_MulFix(f->face->ascender, scale));
    f->height = ftCeil(FT_MulFix(f->face->ascender - f->face->descender, scale));
    return f;
}

// The next code point of UTF-8 text; a malformed byte stands for itself, as Latin-1.
inline std::uint32_t nextCodePoint(const char*& p) {
    const auto b = static_cast<unsigned char>(*p++);
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    std::uint32_t cp = more == 0 ? b : b & (0x3Fu >> more);
    const char* start = p;
    for (; more > 0; --more) {
        const auto c = static_cast<unsigned char>(*p);
        if ((c & 0xC0) != 0x80) {
            p = start;
            return b;
        }
        cp = (cp << 6) | (c & 0x3Fu);
        ++p;
    }
    return cp;
}

// Lays the line out, calling place(rendered glyph, pen x) for every glyph; returns the pen's end.
template <typename Place>
int ftLayOut(FtFont* f, const char* text, Place place) {
    const bool kerning = FT_HAS_KERNING(f->face);
    FT_UInt previous = 0;
    int pen = 0;
    for (const char* p = text; *p;) {
        const FT_UInt index = FT_Get_Char_Index(f->face, nextCodePoint(p));
        if (kerning && previous && index) {
            FT_Vector delta{};
            FT_Get_Kerning(f->face, previous, index, FT_KERNING_DEFAULT, &delta);
            pen += static_cast<int>(delta.x / 64);
        }
        if (FT_Load_Glyph(f->face, index, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(f->face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            continue;
        }
        place(f->face->glyph, pen);
        pen += static_cast<int>(f->face->glyph->advance.x / 64);
        previous = index;
    }
    return pen;
}

inline std::uint32_t* rowOf(SDL_Surface* s, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                            static_cast<std::ptrdiff_t>(y) * s->pitch);
}

inline SDL_Surface* ftRenderUtf8Blended(FtFont* f, const char* text, SDL_Color c) {
    // First the extent: from the leftmost ink (or the pen's start) to the rightmost ink (or the
    // pen's end). Laid out twice, but only when a line's text changes.
    int left = 0;
    int right = 0;
    const int end = ftLayOut(f, text, [&](FT_GlyphSlot g, int pen) {
        left = std::min(left, pen + g->bitmap_left);
        right = std::max(right, pen + g->bitmap_left + static_cast<int>(g->bitmap.width));
    });
    right = std::max(right, end);
    if (right - left <= 0) {
        SDL_SetError("Text has zero width");
        return nullptr;
    }
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, right - left, f->height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        return nullptr;
    }
    const std::uint32_t rgb =
        (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
    for (int y = 0; y < s->h; ++y) {
        std::uint32_t* row = rowOf(s, y);
        std::fill(row, row + s->w, rgb);
    }
    ftLayOut(f, text, [&](FT_GlyphSlot g, int pen) {
        const FT_Bitmap& b = g->bitmap;
        for (unsigned by = 0; by < b.rows; ++by) {
            const int y = f->ascent - g->bitmap_top + static_cast<int>(by);
            if (y < 0 || y >= s->h) {
                continue;
            }
            std::uint32_t* row = rowOf(s, y);
            const unsigned char* src = b.buffer + static_cast<long>(by) * b.pitch;
            for (unsigned bx = 0; bx < b.width; ++bx) {
                const int x = pen + g->bitmap_left + static_cast<int>(bx) - left;
                if (x < 0 || x >= s->w) {
                    continue;
                }
                // Overlapping glyphs keep the greater coverage.
                const std::uint32_t a = static_cast<std::uint32_t>(src[bx]) * c.a / 255;
                row[x] = std::max(row[x], (a << 24) | rgb);
            }
        }
    });
    return s;
}

inline void ftPrintVersion() {
    FT_Int major = 0;
    FT_Int minor = 0;
    FT_Int patch = 0;
    if (ftInit()) {
        FT_Library_Version(ftLibrary(), &major, &minor, &patch);
        ftQuit();
    }
    std::printf("FreeType %d.%d.%d (overlay text, in place of SDL2_ttf)\n", major, minor, patch);
}

}  // namespace tolvar::bench
