#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "game/Icon.h"

using namespace tolvar;

namespace {

namespace fs = std::filesystem;

// The first 24 bytes of a PNG: signature, then the header chunk's length, type, width, height.
std::string pngHead(std::uint32_t w, std::uint32_t h, std::string_view type = "IHDR",
                    std::uint32_t length = 13) {
    std::string head("\x89PNG\r\n\x1a\n", 8);
    for (const std::uint32_t v : {length, 0U, w, h}) {
        head.append({static_cast<char>(v >> 24U), static_cast<char>((v >> 16U) & 255U),
                     static_cast<char>((v >> 8U) & 255U), static_cast<char>(v & 255U)});
    }
    head.replace(12, 4, type);
    return head;
}

TEST(PngHeaderProblem, TakesSquarePngsOf1To256PixelsOnly) {
    const std::string notPng = "is not a PNG image";
    const std::string sizeRule = " pixels: an icon is a square of 1 to 256 pixels a side";
    struct Case {
        std::string label;
        std::string head;
        std::string problem;
        int side;
    };
    const std::vector<Case> cases = {
        {"16 x 16", pngHead(16, 16), "", 16},
        {"1 x 1", pngHead(1, 1), "", 1},
        {"256 x 256", pngHead(256, 256), "", 256},
        {"257 x 257", pngHead(257, 257), "is 257 x 257" + sizeRule, 0},
        {"32 x 16", pngHead(32, 16), "is 32 x 16" + sizeRule, 0},
        {"16 x 32", pngHead(16, 32), "is 16 x 32" + sizeRule, 0},
        {"0 x 0", pngHead(0, 0), "is 0 x 0" + sizeRule, 0},
        {"width past 2^31", pngHead(0x80000010U, 0x80000010U),
         "is 2147483664 x 2147483664" + sizeRule, 0},
        {"one byte short", pngHead(16, 16).substr(0, 23), notPng, 0},
        {"nothing", "", notPng, 0},
        {"the signature alone", pngHead(16, 16).substr(0, 8), notPng, 0},
        {"a GIF",
         std::string(
             "GIF89a\x10\x00\x10\x00\xf0\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 24),
         notPng, 0},
        {"a JPEG",
         std::string(
             "\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00",
             24),
         notPng, 0},
        {"signature with LF for CR LF (a text-mode copy)",
         std::string("\x89PNG\n\x1a\n", 7) + pngHead(16, 16).substr(8) + "x", notPng, 0},
        {"first chunk not the header", pngHead(16, 16, "IDAT"), notPng, 0},
        {"header of the wrong length", pngHead(16, 16, "IHDR", 12), notPng, 0},
    };
    for (const Case& c : cases) {
        int side = 0;
        EXPECT_EQ(pngHeaderProblem(c.head, side), c.problem) << c.label;
        EXPECT_EQ(side, c.side) << c.label;
    }
}

TEST(IconSides, TheImageThenTheDesktopSizesItEnlargesToWhole) {
    struct Case {
        int side;
        std::vector<int> sides;
    };
    const Case cases[] = {
        {16, {16, 32, 48, 64}},
        {32, {32, 64}},
        {24, {24, 48}},
        {8, {8, 16, 32, 48, 64}},
        {1, {1, 16, 32, 48, 64}},
        {48, {48}},
        {64, {64}},
        {17, {17}},
        {100, {100}},
        {256, {256}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(iconSides(c.side), c.sides) << "side " << c.side;
    }
}

TEST(Enlarged, EachPixelBecomesASquareWithNoBlending) {
    const std::uint32_t a = 0xff000000;
    const std::uint32_t b = 0x80ffffff;
    const std::uint32_t c = 0x00000000;
    const std::uint32_t d = 0xff123456;
    const IconImage image{2, {a, b, c, d}};
    EXPECT_EQ(enlarged(image, 1).pixels, image.pixels);
    const IconImage three = enlarged(image, 3);
    EXPECT_EQ(three.side, 6);
    EXPECT_EQ(three.pixels, (std::vector<std::uint32_t>{
                                a, a, a, b, b, b,  //
                                a, a, a, b, b, b,  //
                                a, a, a, b, b, b,  //
                                c, c, c, d, d, d,  //
                                c, c, c, d, d, d,  //
                                c, c, c, d, d, d,
                            }));
}

// A 2 x 2 PNG: an opaque pixel, one at half alpha (0x80ff8040), a transparent one, a white one.
const std::string kTwoByTwo(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
    "\x00\x02\x08\x06\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x18\x49\x44\x41\x54\x78\xda\x63"
    "\x10\x50\x30\xf8\xff\xbf\xc1\xa1\x81\x01\x04\xfe\xfd\xfd\xf3\x1f\x00\x38\x7d\x07\x95\xa1"
    "\x43\xf3\x42\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    81);

TEST(PngChunksProblem, WantsEveryChunkWholeImageDataAndTheEnd) {
    const std::string notWhole = "is not a whole PNG image: ";
    const std::string ihdr = kTwoByTwo.substr(8, 25);
    const std::string idat = kTwoByTwo.substr(33, 36);
    const std::string iend = kTwoByTwo.substr(69);
    const std::string signature = kTwoByTwo.substr(0, 8);
    std::string badEnd = kTwoByTwo;
    badEnd.back() = '\0';
    const std::pair<std::string, std::string> cases[] = {
        {kTwoByTwo, ""},
        {kTwoByTwo + "bytes after the end are left alone", ""},
        {signature + ihdr + idat + idat + iend, ""},
        {signature + ihdr + iend, notWhole + "it holds no image data"},
        {signature + ihdr + idat, notWhole + "it has no end chunk"},
        {signature, notWhole + "it has no end chunk"},
        {kTwoByTwo.substr(0, kTwoByTwo.size() - 1), notWhole + "it ends inside a chunk"},
        {signature + ihdr + idat.substr(0, 11), notWhole + "it ends inside a chunk"},
        {badEnd, notWhole + "chunk 'IEND' fails its checksum"},
        // A length past the file's end, near 2^32, must not wrap around.
        {signature + std::string("\xff\xff\xff\xf8IDAT", 8) + "1234",
         notWhole + "it ends inside a chunk"},
    };
    for (const auto& [png, problem] : cases) {
        EXPECT_EQ(pngChunksProblem(png), problem) << png.size() << " bytes";
    }
}

class IconFile : public ::testing::Test {
  protected:
    // One folder per test: ctest runs them as processes side by side.
    fs::path dir = fs::path(::testing::TempDir()) /
                   (std::string("tolvar-icon-") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());

    std::string at(const char* name) const { return (dir / name).string(); }
    void write(const char* name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    void SetUp() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        ASSERT_TRUE(fs::create_directory(dir));
        ASSERT_TRUE(al_init());
        ASSERT_TRUE(al_init_image_addon());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

TEST_F(IconFile, RefusesWhatCannotBeAnIconBeforeDecoding) {
    write("text.png", "not a picture at all, though named like one\n");
    write("empty.png", "");
    write("wide.png", pngHead(32, 16) + "the rest does not matter");
    ASSERT_TRUE(fs::create_directory(at("folder.png")));
    const std::string none = "cannot be read: No such file or directory";
    const std::pair<std::string, std::string> cases[] = {
        {at("none.png"), none},
        {"", none},
        {at("folder.png"), "is a directory, not a PNG image"},
        {at("empty.png"), "is empty"},
        {at("text.png"), "is not a PNG image"},
        {at("wide.png"), "is 32 x 16 pixels: an icon is a square of 1 to 256 pixels a side"},
    };
    for (const auto& [path, problem] : cases) {
        int side = 0;
        EXPECT_EQ(iconFileProblem(path, side), problem) << path;
    }
}

TEST_F(IconFile, DecodesStraightAlphaWhateverTheName) {
    // Named .jpg: the content decides. Alpha stays as written, not multiplied into the colour.
    write("icon.jpg", kTwoByTwo);
    int side = 0;
    ASSERT_EQ(iconFileProblem(at("icon.jpg"), side), "");
    ASSERT_EQ(side, 2);
    IconImage image;
    ASSERT_EQ(readIconFile(at("icon.jpg"), side, image), "");
    EXPECT_EQ(image.side, 2);
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0xff102030, 0x80ff8040, 0, 0xfffefdfc}));
}

TEST_F(IconFile, RefusesWhatIsNotAWholePngBeforeDecoding) {
    const std::string notWhole = "is not a whole PNG image: ";
    std::string damaged = kTwoByTwo;
    damaged[45] = static_cast<char>(damaged[45] ^ 0x10);  // a byte of the image data
    const std::tuple<const char*, std::string, std::string> cases[] = {
        {"header only.png", pngHead(16, 16), notWhole + "it ends inside a chunk"},
        {"cut short.png", kTwoByTwo.substr(0, 50), notWhole + "it ends inside a chunk"},
        {"damaged.png", damaged, notWhole + "chunk 'IDAT' fails its checksum"},
        // The header says 3 x 3 and so no longer matches its checksum.
        {"header altered.png", pngHead(3, 3) + kTwoByTwo.substr(24),
         notWhole + "chunk 'IHDR' fails its checksum"},
    };
    for (const auto& [name, bytes, problem] : cases) {
        write(name, bytes);
        int side = 0;
        EXPECT_EQ(iconFileProblem(at(name), side), problem) << name;
    }
}

TEST_F(IconFile, RefusesAWholePngThatDoesNotDecode) {
    // Colour type 5 does not exist; the header's checksum is made to match it.
    std::string unknownColour = kTwoByTwo;
    unknownColour[25] = 5;
    unknownColour.replace(29, 4, "\x60\x03\xa2\xca", 4);
    write("colour.png", unknownColour);
    int side = 0;
    ASSERT_EQ(iconFileProblem(at("colour.png"), side), "");
    IconImage image;
    EXPECT_EQ(readIconFile(at("colour.png"), side, image), "is not a PNG image that decodes");
}

TEST_F(IconFile, TheShippedPngIsTheBuiltInArt) {
    const std::string png = std::string(TOLVAR_ASSETS) + "/icon/tolvar.png";
    int side = 0;
    ASSERT_EQ(iconFileProblem(png, side), "");
    IconImage image;
    ASSERT_EQ(readIconFile(png, side, image), "");
    const IconImage own = tolvarIcon();
    EXPECT_EQ(image.side, own.side);
    EXPECT_EQ(image.pixels, own.pixels);
}

}  // namespace
