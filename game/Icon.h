#pragma once

#include <allegro5/allegro.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/CheckedFile.h"

namespace tolvar {

class Window;

// A square icon image: 0xAARRGGBB values row by row, alpha not premultiplied (as _NET_WM_ICON
// and the PNG hold it).
struct IconImage {
    int side = 0;
    std::vector<std::uint32_t> pixels;
};

// Sides an icon may have, in pixels. Past 256 a Windows icon cannot hold it, and the X
// property grows by a quarter megabyte per size for nothing a desktop shows.
constexpr int kMaxIconSide = 256;

// The sizes the window offers the desktop: panels and title bars pick 16, 32, 48 or 64.
constexpr int kIconSizes[] = {16, 32, 48, 64};

// tolvar's own icon, the art of assets/icon/tolvar.png, built into the program so that a game
// without an icon of its own needs no file for it.
IconImage tolvarIcon();

// Why head, the first bytes of a file, does not begin a PNG image an icon can be made of, as
// the rest of a sentence that begins with the path; empty when it does, with side set. Read
// from the header alone, before decoding: its message names the sides, and no image past
// 256 pixels a side is ever given memory.
std::string pngHeaderProblem(std::string_view head, int& side);

// The largest icon file read: a PNG of 256 x 256 pixels, with room for what a painting program
// adds to it.
constexpr std::uint64_t kMaxIconFileBytes = std::uint64_t{16} << 20U;

// Why a file of this kind and size cannot be an icon's PNG, as the rest of a sentence that
// begins with the path; empty when it can.
std::string iconFileProblem(FileKind kind, std::uint64_t size);

// Decodes png, a whole PNG file's bytes, into image: straight alpha, 8 bits a channel, the
// colours as stored (no gamma: a gAMA, sRGB or iCCP chunk changes nothing, nor does
// SCREEN_GAMMA). Every chunk's checksum, the image data and the end chunk are checked as the
// whole file is read; what the reader holds is released on every error. The problem, as the
// rest of a sentence that begins with the path, or empty. Needs no library set up.
std::string decodeIconPng(std::string_view png, IconImage& image);

// The problem, as above, for the PNG reader's error message: "cut short", a chunk named as
// failing its checksum, or the reader's own words.
std::string pngFailureProblem(std::string_view message);

// The sides the window offers for an image of this side: the image itself, then each of
// kIconSizes that is a larger whole multiple of it, so pixel art is only ever enlarged whole.
std::vector<int> iconSides(int side);

// image enlarged factor times, each pixel a factor x factor square (nearest neighbour).
IconImage enlarged(const IconImage& image, int factor);

// Reads the icon file at path (UTF-8) once, as readCheckedFile does, and decodes those bytes
// into image; the problem (missing, unreadable, not a regular file, empty, past the cap, not a
// PNG, not square or too large, damaged), as above, or empty.
std::string readIconFile(const std::string& path, IconImage& image);

// The window icon's bitmaps, one per side of iconSides, made from the image before the display
// exists: memory bitmaps, which need no display and which the library only reads when told to
// use them (it copies their pixels). Released in reverse order of making.
class IconBitmaps {
  public:
    IconBitmaps() = default;
    ~IconBitmaps();
    IconBitmaps(const IconBitmaps&) = delete;
    IconBitmaps& operator=(const IconBitmaps&) = delete;
    IconBitmaps(IconBitmaps&&) = delete;
    IconBitmaps& operator=(IconBitmaps&&) = delete;

    // False, after releasing any made so far, when the library cannot make one.
    bool make(const IconImage& image);
    // Gives them to the display: _NET_WM_ICON on X11, WM_SETICON small and big on Windows.
    void setOn(Window& window);

  private:
    void release();
    std::vector<ALLEGRO_BITMAP*> bitmaps;
};

}  // namespace tolvar
