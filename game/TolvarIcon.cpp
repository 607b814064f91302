#include <array>
#include <cstdint>
#include <utility>

#include "game/Icon.h"

namespace tolvar {

namespace {

// The art, one character a pixel, in the test scene's colours: a T on its dark blue in the
// outline's yellow frame. scripts/make-icon.py reads these two tables to write
// assets/icon/tolvar.png and .ico; the unit tests hold the files to them.
constexpr int kSide = 16;
// One row of the art a line.
// clang-format off
constexpr std::array<const char*, kSide> kArt = {
    "..oooooooooooo..",
    ".obbbbbbbbbbbbo.",
    "obbbbbbbbbbbbbbo",
    "obbwwwwwwwwwwbbo",
    "obbwwwwwwwwwwsbo",
    "obbbssswwwwsssbo",
    "obbbbbbwwwwsbbbo",
    "obbbbbbwwwwsbbbo",
    "obbbbbbwwwwsbbbo",
    "obbbbbbwwwwsbbbo",
    "obbbbbbwwwwsbbbo",
    "obbbbbbwwwwsbbbo",
    "obbbbbbbssssbbbo",
    "obbbbbbbbbbbbbbo",
    ".obbbbbbbbbbbbo.",
    "..oooooooooooo..",
};
// clang-format on
constexpr std::array<std::pair<char, std::uint32_t>, 5> kPalette = {{
    {'.', 0x00000000},  // transparent
    {'o', 0xffc8c864},  // the scene's outline
    {'b', 0xff001428},  // the scene's background
    {'w', 0xfff0f0dc},
    {'s', 0xff3c5a8c},  // the letter's shadow
}};

std::uint32_t colourOf(char c) {
    for (const auto& [key, colour] : kPalette) {
        if (key == c) {
            return colour;
        }
    }
    return 0;
}

}  // namespace

IconImage tolvarIcon() {
    IconImage image;
    image.side = kSide;
    for (const char* row : kArt) {
        for (int x = 0; x < kSide; ++x) {
            image.pixels.push_back(colourOf(row[x]));
        }
    }
    return image;
}

}  // namespace tolvar
