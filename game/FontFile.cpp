/*
 * Loads fonts from bytes held in memory and keeps the bytes with the font for as long as it lives.
 * A caller gets the bytes from readFontFile, which answers with an empty string or the reason it
 * failed, and passes them to LoadedFont::load, which picks the reader by the path's extension and
 * answers null on failure. A bitmap sheet needs one more step: its glyphs are counted first,
 * because Allegro's grabber has to be told the range of characters the sheet holds.
 */
#include "game/FontFile.h"

#include <allegro5/allegro_image.h>
#include <allegro5/allegro_memfile.h>
#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

namespace tolvar {

std::string fontFileProblem(FileKind kind, std::uint64_t size) {
    switch (kind) {
        case FileKind::Regular:
            if (size == 0) {
                return "is empty";  // the bitmap-font reader would take it for a font without
                                    // glyphs
            }
            return size > kMaxFontFileBytes ? "is larger than 64 MiB, more than any font file"
                                            : std::string();
        case FileKind::Directory:
            return "is a directory, not a font file";
        default:
            return "is not a regular file";
    }
}

// CannotOpen brings only the system's words, which need a beginning; a refusal already holds the
// full phrase from fontFileProblem and is returned as it is.
std::string readFontFile(const std::string& path, std::string& bytes) {
    std::string problem;
    switch (readCheckedFile(path, fontFileProblem, bytes, problem)) {
        case FileRead::Read:
            return {};
        case FileRead::CannotOpen:
            return "cannot be read: " + problem;
        case FileRead::Refused:
            break;
    }
    return problem;
}

// A dot before the last separator belongs to a folder: "fonts.v2/main" has no extension, so both
// readers may be tried. Case does not matter: "Sans.TTF" is read as TrueType alone.
FontReader fontReaderFor(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("/\\");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) {
        return FontReader::TrueTypeThenBitmap;
    }
    std::string ext(path.substr(dot));
    // The lambda takes unsigned char because tolower is undefined for the negative values a plain
    // char may hold.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".ttf") {
        return FontReader::TrueType;
    }
    constexpr std::string_view kImages[] = {".bmp", ".jpg", ".pcx", ".png", ".tga"};
    if (std::any_of(std::begin(kImages), std::end(kImages),
                    [&ext](std::string_view image) { return ext == image; })) {
        return FontReader::Bitmap;
    }
    return FontReader::TrueTypeThenBitmap;
}

namespace {

// A glyph's box from (x, y) on, as the library's bitmap-font reader finds it; w = 0 when none
// is left. x and y move to the box's corner.
void findGlyph(const std::vector<std::uint32_t>& px, int bw, int bh, int& x, int& y, int& w,
               int& h) {
    const auto at = [&](int i, int j) {
        return px[static_cast<std::size_t>(j) * static_cast<std::size_t>(bw) +
                  static_cast<std::size_t>(i)];
    };
    // The sheet's top-left pixel sets the background colour for the whole scan.
    const std::uint32_t background = px[0];
    while (true) {
        // The test below reads one pixel to the right and one down, so x stops at bw - 2 and y at
        // bh - 2. This needs a sheet of at least 2 by 2, which bitmapFontGlyphs ensures.
        if (x >= bw - 1) {
            x = 0;
            ++y;
            if (y >= bh - 1) {
                w = 0;
                h = 0;
                return;
            }
        }
        // A glyph's corner is three background pixels around one that is not, at the lower right,
        // so a box is found only with background above and to its left.
        if (at(x, y) == background && at(x + 1, y) == background && at(x, y + 1) == background &&
            at(x + 1, y + 1) != background) {
            break;
        }
        ++x;
    }
    // The size is measured along the box's first row and first column only. With the corner at x =
    // 0 and glyph pixels in columns 1 to 8, w grows from 1 to 8 and stops at the background in
    // column 9.
    w = 1;
    while (x + w + 1 < bw && at(x + w + 1, y + 1) != background) {
        ++w;
    }
    h = 1;
    while (y + h + 1 < bh && at(x + 1, y + h + 1) != background) {
        ++h;
    }
}

// The bytes come by reference because the memory file reads them in place, and the font may go on
// reading glyphs from it after this returns.
ALLEGRO_FONT* loadTrueType(std::string& bytes, const std::string& path, int size) {
    // The memory file only reads, whatever its pointer's type says; the font owns and closes
    // it, and the library closes it too when the bytes are no font.
    ALLEGRO_FILE* file =
        al_open_memfile(bytes.data(), static_cast<std::int64_t>(bytes.size()), "r");
    return file ? al_load_ttf_font_f(file, path.c_str(), size, 0) : nullptr;
}

ALLEGRO_FONT* loadBitmapFont(std::string& bytes) {
    ALLEGRO_FILE* file =
        al_open_memfile(bytes.data(), static_cast<std::int64_t>(bytes.size()), "r");
    if (!file) {
        return nullptr;
    }
    // The content names the format, as the library's loader would by the file's name.
    const char* format = al_identify_bitmap_f(file);
    ALLEGRO_BITMAP* sheet = nullptr;
    if (format) {
        // The sheet as the library's own bitmap-font loader reads it: a memory bitmap.
        ALLEGRO_STATE state;
        // These settings hold for every bitmap the thread creates later, so they are put back
        // right after the load; otherwise the game's own bitmaps would become memory bitmaps too.
        al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ANY_WITH_ALPHA);
        sheet = al_load_bitmap_flags_f(file, format, 0);
        al_restore_state(&state);
    }
    // The sheet has its own pixels by now, so this file can be closed here, unlike the one a
    // TrueType font keeps.
    al_fclose(file);
    if (!sheet) {
        return nullptr;
    }
    const int w = al_get_bitmap_width(sheet);
    const int h = al_get_bitmap_height(sheet);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    ALLEGRO_LOCKED_REGION* region =
        al_lock_bitmap(sheet, ALLEGRO_PIXEL_FORMAT_RGBA_8888, ALLEGRO_LOCK_READONLY);
    int glyphs = 0;
    if (region) {
        const auto* rows = static_cast<const unsigned char*>(region->data);
        // Copied row by row, since the pitch may be wider than a row's pixels or negative; the
        // signed offset allows for both.
        for (int y = 0; y < h; ++y) {
            std::memcpy(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)],
                        rows + static_cast<std::ptrdiff_t>(y) * region->pitch,
                        static_cast<std::size_t>(w) * sizeof(std::uint32_t));
        }
        al_unlock_bitmap(sheet);
        glyphs = bitmapFontGlyphs(pixels, w, h);
    }
    // The first glyph stands for the space, code 32, and both ends are included: 95 glyphs give 32
    // to 126. A count of 0 would turn the range round, so nothing is grabbed then.
    const int range[2] = {32, 32 + glyphs - 1};
    ALLEGRO_FONT* font = glyphs > 0 ? al_grab_font_from_bitmap(sheet, 1, range) : nullptr;
    // The font has its own copy of the glyphs, so the sheet can go whether or not the grab worked.
    al_destroy_bitmap(sheet);
    return font;
}

}  // namespace

int bitmapFontGlyphs(const std::vector<std::uint32_t>& pixels, int width, int height) {
    if (width < 2 || height < 2 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return 0;
    }
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int count = 0;
    while (true) {
        findGlyph(pixels, width, height, x, y, w, h);
        if (w <= 0 || h <= 0) {
            return count;
        }
        ++count;
        // Goes on to the right of the box in the same row. The box's lower rows are not counted
        // again, as the pixel above and to the right of any later candidate there is not
        // background.
        x += w;
    }
}

std::unique_ptr<LoadedFont> LoadedFont::load(std::string bytes, const std::string& path, int size) {
    // The bytes move into the object before a reader sees them, so the font's file points at
    // storage that lasts as long as the font.
    std::unique_ptr<LoadedFont> loaded(new LoadedFont(std::move(bytes)));
    const FontReader reader = fontReaderFor(path);
    if (reader != FontReader::Bitmap) {
        loaded->font_ = loadTrueType(loaded->bytes_, path, size);
    }
    // Reached first for an image extension, or second when an unknown extension failed as
    // TrueType; a ".ttf" that fails is not tried as a sheet.
    if (!loaded->font_ && reader != FontReader::TrueType) {
        loaded->font_ = loadBitmapFont(loaded->bytes_);
    }
    if (!loaded->font_) {
        return nullptr;
    }
    return loaded;
}

// The font first: it may read its bytes until it goes.
LoadedFont::~LoadedFont() {
    if (font_) {
        al_destroy_font(font_);
    }
}

}  // namespace tolvar
