#include "game/FontFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tolvar {

std::string fontFileProblem(const std::string& path) {
    struct stat info {};
    // stat, not open, decides first: opening a pipe blocks.
    if (stat(path.c_str(), &info) != 0) {
        return std::string("cannot be read: ") + std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return "is a directory, not a font file";
    }
    if (!S_ISREG(info.st_mode)) {
        return "is not a regular file";
    }
    if (info.st_size == 0) {
        return "is empty";  // the bitmap-font reader would take it for a font without glyphs
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return std::string("cannot be read: ") + std::strerror(errno);
    }
    std::fclose(f);
    return {};
}

bool drawsAnyGlyph(const ALLEGRO_FONT* font, std::string_view text) {
    ALLEGRO_USTR_INFO info;
    const ALLEGRO_USTR* ustr = al_ref_buffer(&info, text.data(), text.size());
    int pos = 0;
    for (int32_t c = al_ustr_get_next(ustr, &pos); c >= 0; c = al_ustr_get_next(ustr, &pos)) {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        if (al_get_glyph_dimensions(font, c, &x, &y, &w, &h) && w > 0 && h > 0) {
            return true;
        }
    }
    return false;
}

}  // namespace tolvar
