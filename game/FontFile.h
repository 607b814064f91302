#pragma once

#include <allegro5/allegro_font.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/CheckedFile.h"

namespace tolvar {

// The largest font file read: the biggest TrueType sets (CJK) stay under 32 MiB, and the
// bytes are held in memory as long as the font is.
constexpr std::uint64_t kMaxFontFileBytes = std::uint64_t{64} << 20U;

// Why a file of this kind and size cannot be a font file, as the rest of a sentence that begins
// with the path; empty when it can. The library reads a directory or an empty file as a font
// that draws nothing, and opening a named pipe would block until someone writes.
std::string fontFileProblem(FileKind kind, std::uint64_t size);

// Reads the font file at path (UTF-8) once into bytes, as readCheckedFile does; the problem
// (missing, unreadable, a directory, a device or pipe, empty, past the cap) as above, empty
// when bytes hold the file.
std::string readFontFile(const std::string& path, std::string& bytes);

// How a font file is read, chosen by its name as the library's own loader chooses: TrueType
// for .ttf, a bitmap font (a grid of glyphs in an image) for the image formats it registers,
// and for any other name TrueType first (FreeType reads OpenType, Type 1...), then an image.
enum class FontReader { TrueType, Bitmap, TrueTypeThenBitmap };
FontReader fontReaderFor(std::string_view path);

// The glyphs of a bitmap font's sheet, pixels row by row (any 32-bit format): the library
// takes the top-left pixel as the background and a glyph as a box whose top-left corner has
// the background at its left, above and diagonally above-left. Counted in the order the
// library grabs them, so the font holds code points 32 onwards, one per glyph.
int bitmapFontGlyphs(const std::vector<std::uint32_t>& pixels, int width, int height);

// A font loaded from the bytes of its file, with those bytes: a TrueType font reads them
// as long as it draws, so they are released after it.
class LoadedFont {
  public:
    // Null when the bytes load as no font; path names the file (it chooses the reader).
    static std::unique_ptr<LoadedFont> load(std::string bytes, const std::string& path, int size);
    ~LoadedFont();
    LoadedFont(const LoadedFont&) = delete;
    LoadedFont& operator=(const LoadedFont&) = delete;
    LoadedFont(LoadedFont&&) = delete;
    LoadedFont& operator=(LoadedFont&&) = delete;

    ALLEGRO_FONT* get() const { return font_; }

  private:
    explicit LoadedFont(std::string bytes) : bytes_(std::move(bytes)) {}
    std::string bytes_;
    ALLEGRO_FONT* font_ = nullptr;
};

}  // namespace tolvar
