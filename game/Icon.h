#pragma once

#include <allegro5/allegro.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
// from the header alone, so a file is refused before the window opens and before decoding.
std::string pngHeaderProblem(std::string_view head, int& side);

// Why png, a whole file that begins a PNG image, is not a whole one: a chunk cut short or
// failing its checksum, no image data, no end chunk; empty when its chunks are whole. Checked
// before decoding: the library's PNG reader leaks what it holds when the data fails midway.
std::string pngChunksProblem(std::string_view png);

// The largest icon file read: a PNG of 256 x 256 pixels, with room for what a painting program
// adds to it.
constexpr std::uintmax_t kMaxIconFileBytes = 16U << 20U;

// The sides the window offers for an image of this side: the image itself, then each of
// kIconSizes that is a larger whole multiple of it, so pixel art is only ever enlarged whole.
std::vector<int> iconSides(int side);

// image enlarged factor times, each pixel a factor x factor square (nearest neighbour).
IconImage enlarged(const IconImage& image, int factor);

// Why path cannot be an icon (not a readable regular file with bytes, not a PNG, not square
// or too large, not whole), as the rest of a sentence that begins with the path; empty when its
// header is usable, with side set.
std::string iconFileProblem(const std::string& path, int& side);

// Decodes the PNG at path (checked by iconFileProblem) into image; the problem, as above, when
// it does not decode to an image of the side its header gave. Needs the library's image
// reader initialised, no display.
std::string readIconFile(const std::string& path, int side, IconImage& image);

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
