/*
 * Tests for reading an icon from a PNG: the check of its first 24 bytes, the decode in memory, the
 * reading of a file, and the sizes and enlargements made from the result. Small builders assemble
 * PNGs byte by byte: pixels become rows, rows a zlib stream, the stream a chunk with its checksum,
 * and the chunks follow the signature. The checking and reading functions return a problem text,
 * empty on success. The tests compare its wording, so a message changed in the code must change
 * here too. Tests that need real files use a fixture with a temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "game/Icon.h"

using namespace tolvar;

namespace {

namespace fs = std::filesystem;

// The first 24 bytes of a PNG: signature, then the header chunk's length, type, width, height.
std::string pngHead(std::uint32_t w, std::uint32_t h, std::string_view type = "IHDR",
                    std::uint32_t length = 13) {
    std::string head("\x89PNG\r\n\x1a\n", 8);
    // PNG numbers are big-endian, so the top byte goes first: 256 becomes 00 01 00 00. The 0 in
    // the list only holds the place of the chunk type, bytes 12 to 15, which is written over
    // below.
    for (const std::uint32_t v : {length, 0U, w, h}) {
        head.append({static_cast<char>(v >> 24U), static_cast<char>((v >> 16U) & 255U),
                     static_cast<char>((v >> 8U) & 255U), static_cast<char>(v & 255U)});
    }
    // The type must have four characters; any other count would move the width and height away
    // from bytes 16 and 20.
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
    // The GIF, JPEG and LF rows are 24 bytes long, so it is their content that refuses them and
    // not their length; the LF row loses a byte with its CR and gets it back as the final x. The
    // width 0x80000010 would be negative as a signed number, so its message also shows that sizes
    // are read as unsigned.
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
        // Refused rows expect 0 here, so they pass whether the function leaves the side alone or
        // sets it to 0, but not if it hands back a refused size.
        int side = 0;
        EXPECT_EQ(pngHeaderProblem(c.head, side), c.problem) << c.label;
        EXPECT_EQ(side, c.side) << c.label;
    }
}

// After the image's own side come those of 16, 32, 48 and 64 that are larger and a whole multiple
// of it. Side 32 gives 64 but not 48, which would need a factor of 1.5; 24 gives 48 but not 64; 17
// divides none of them and stays alone.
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

// At factor 3 the pixel at column x, row y of the result is the source pixel at x / 3, y / 3, so
// column 3 of row 0 is b. The four values differ in alpha as well as colour, so a blend or a
// swapped index would show. Factor 1 must give the pixels back unchanged.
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
// Row by row from the top left, as 0xAARRGGBB. The PNG above holds them in 81 bytes: signature 0
// to 7, IHDR 8 to 32, IDAT 33 to 68, IEND 69 to 80. Later tests cut and damage it at these
// offsets, so another image here means new offsets there.
const std::vector<std::uint32_t> kTwoByTwoPixels{0xff102030, 0x80ff8040, 0, 0xfffefdfc};

// A PNG made in the test, so each fixture shows one fault: chunks with their right checksums,
// image data as a zlib stream of stored (uncompressed) blocks.
std::string bigEndian32(std::uint32_t v) {
    // Top byte first, as PNG lengths and checksums and the sum at the end of a zlib stream are
    // stored: 100000 is 0x000186a0 and gives 00 01 86 a0.
    return {static_cast<char>(v >> 24U), static_cast<char>((v >> 16U) & 255U),
            static_cast<char>((v >> 8U) & 255U), static_cast<char>(v & 255U)};
}

// The CRC that PNG chunks carry, worked out bit by bit without a table. For the four bytes IEND it
// gives 0xae426082, the last four bytes of kTwoByTwo.
std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffffU;
    for (const char c : bytes) {
        // Without the cast a byte from 0x80 up would be sign-extended where char is signed, and
        // would flip the upper 24 bits of the sum too.
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1U) ^ ((crc & 1U) != 0 ? 0xedb88320U : 0U);
        }
    }
    return crc ^ 0xffffffffU;
}

// The length counts the data alone, while the checksum covers type and data. A chunk is therefore
// 12 bytes longer than its data, and an empty one such as IEND takes 12.
std::string chunk(std::string_view type, std::string_view data) {
    const std::string typeAndData = std::string(type) + std::string(data);
    return bigEndian32(static_cast<std::uint32_t>(data.size())) + typeAndData +
           bigEndian32(crc32(typeAndData));
}

std::string zlibStored(std::string_view raw) {
    // A zlib header read as one big-endian number must divide by 31: 0x7801 is 30721, or 31 times
    // 991.
    std::string out("\x78\x01", 2);
    std::size_t at = 0;
    // The body runs at least once, so empty input still gets the final block that a stream must
    // end with.
    do {
        // A stored block has a 16-bit length, so 65535 bytes is the most it holds; longer input
        // continues in the next block.
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        // The block's first byte is 1 for the last block and 0 for others; its type bits stay 0,
        // meaning stored. Then come the length and its complement, both low byte first: a last
        // block of 6 bytes starts 01 06 00 f9 ff.
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(n & 255U);
        out += static_cast<char>(n >> 8U);
        out += static_cast<char>(~n & 255U);
        out += static_cast<char>((~n >> 8U) & 255U);
        out += raw.substr(at, n);
        at += n;
    } while (at < raw.size());
    // Adler-32 over the uncompressed bytes, b adding up the running values of a, so the order of
    // the two lines in the loop matters. The single byte 01 gives a = 2 and b = 2, stored as 00 02
    // 00 02; empty input gives 00 00 00 01.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char c : raw) {
        a = (a + static_cast<unsigned char>(c)) % 65521U;
        b = (b + a) % 65521U;
    }
    return out + bigEndian32((b << 16U) | a);
}

// The 13 data bytes of a header for a square image: width, height, depth, colour type, compression
// 0, filter method 0, interlace. Nothing checks that depth and colour type go together. Colour
// types used here are 0 grey, 2 RGB, 3 palette and 6 RGBA.
std::string ihdr(std::uint32_t side, int depth, int colour, char interlace = 0) {
    return chunk("IHDR", bigEndian32(side) + bigEndian32(side) +
                             std::string{static_cast<char>(depth), static_cast<char>(colour), '\0',
                                         '\0', interlace});
}

std::string pngOf(const std::vector<std::string>& chunks) {
    // Only the signature is taken from pngHead, so the sizes passed to it do not matter. The
    // chunks follow in the order given, unchecked, which lets tests leave one out or add a broken
    // one.
    std::string png = pngHead(0, 0).substr(0, 8);
    for (const std::string& c : chunks) {
        png += c;
    }
    return png;
}

// Rows of 0xAARRGGBB pixels as RGBA bytes, each row after its filter byte.
std::string rgbaRows(const std::vector<std::uint32_t>& pixels, int side, char filter = 0) {
    std::string raw;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // A new row starts here. With a side of 4 a row is 1 + 16 = 17 bytes. The filter byte is
        // only written, not applied to the pixels, so 0 (no filter) is the value that makes a
        // correct image.
        if (i % static_cast<std::size_t>(side) == 0) {
            raw += filter;
        }
        const std::uint32_t p = pixels[i];
        // Alpha moves from the top of the number to the end of the four bytes: 0x80ff8040 becomes
        // ff 80 40 80.
        raw += {static_cast<char>((p >> 16U) & 255U), static_cast<char>((p >> 8U) & 255U),
                static_cast<char>(p & 255U), static_cast<char>(p >> 24U)};
    }
    return raw;
}

// 4 x 4 pixels of every kind of value: opaque, half and fully transparent, dark and light.
std::vector<std::uint32_t> testPixels() {
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t i = 0; i < 16; ++i) {
        // Alpha is 0xff where i divides by 3 and i * 16 elsewhere, which gives values from 0x10 to
        // 0xe0. Pixel 1 is 0x100f1f2f and pixel 8 is 0x8078f978.
        pixels.push_back(((i % 3 == 0 ? 0xffU : i * 16U) << 24U) | (i * 0x0f1f2fU & 0xffffffU));
    }
    return pixels;
}

// The extra chunks go between header and image data, because gamma and colour space chunks must
// come before IDAT to count.
std::string testPng(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> chunks{ihdr(4, 8, 6)};
    chunks.insert(chunks.end(), extra.begin(), extra.end());
    chunks.push_back(chunk("IDAT", zlibStored(rgbaRows(testPixels(), 4))));
    chunks.push_back(chunk("IEND", ""));
    return pngOf(chunks);
}

TEST(DecodeIconPng, ReadsEveryColourTypeToTheSameStraightRgba) {
    // Grey and palette images, 16 bits a channel and transparency chunks: what painting
    // programs write. Each row: the PNG, the pixels it holds.
    const std::string opaqueGreys = zlibStored(std::string("\0\x00\x80\0\xff\x40", 6));
    // Both bytes of a sample are equal, 0x8080 for 0x80, so cutting off the low byte and scaling
    // by 257 agree. The lengths are spelled out in these literals because a plain string would end
    // at its first zero byte.
    const std::string grey16 = zlibStored(std::string("\0\x00\x00\x80\x80\0\xff\xff\x40\x40", 10));
    // Two entries of three bytes, 0x102030 and 0xff8040. The index rows read 0 1 and then 1 0,
    // each after its filter byte.
    const std::string palette = chunk("PLTE", std::string("\x10\x20\x30\xff\x80\x40", 6));
    const std::string indices = zlibStored(std::string("\0\x00\x01\0\x01\x00", 6));
    // These samples tell cutting from scaling: 0xff00 cut to its high byte is 0xff, while dividing
    // by 257 would give 0xfe. The third pixel is all zero, the colour that the tRNS chunk below
    // makes transparent.
    const std::string rgb16 =
        zlibStored(std::string("\0\x10\x11\x20\x21\x30\x31"
                               "\xff\x00\x80\x00\x40\x00"
                               "\0\x00\x00\x00\x00\x00\x00"
                               "\xfe\x00\xfd\x00\xfc\x00",
                               26));
    // Adam7 at 2 x 2: the top-left pixel (pass 1), the top-right (pass 6), the bottom row (7).
    const std::string adam7 =
        zlibStored(rgbaRows({kTwoByTwoPixels[0]}, 1) + rgbaRows({kTwoByTwoPixels[1]}, 1) +
                   rgbaRows({kTwoByTwoPixels[2], kTwoByTwoPixels[3]}, 2));
    struct Case {
        const char* label;
        std::string png;
        std::vector<std::uint32_t> pixels;
    };
    // In the interlaced row each pass is a small image with filter bytes of its own, and passes
    // without pixels are left out. The palette row expects 0x00ff8040: a fully transparent pixel
    // keeps its colour.
    const std::vector<Case> cases = {
        {"RGBA, 8 bits", kTwoByTwo, kTwoByTwoPixels},
        {"RGBA, 8 bits, made here", testPng(), testPixels()},
        {"RGBA, interlaced", pngOf({ihdr(2, 8, 6, 1), chunk("IDAT", adam7), chunk("IEND", "")}),
         kTwoByTwoPixels},
        {"grey, 8 bits",
         pngOf({ihdr(2, 8, 0), chunk("IDAT", opaqueGreys), chunk("IEND", "")}),
         {0xff000000, 0xff808080, 0xffffffff, 0xff404040}},
        {"grey, 16 bits, cut to 8",
         pngOf({ihdr(2, 16, 0), chunk("IDAT", grey16), chunk("IEND", "")}),
         {0xff000000, 0xff808080, 0xffffffff, 0xff404040}},
        {"palette with a transparent entry",
         pngOf({ihdr(2, 8, 3), palette, chunk("tRNS", std::string("\xff\x00", 2)),
                chunk("IDAT", indices), chunk("IEND", "")}),
         {0xff102030, 0x00ff8040, 0x00ff8040, 0xff102030}},
        {"RGB, 16 bits, with a transparent colour",
         pngOf({ihdr(2, 16, 2), chunk("tRNS", std::string("\0\0\0\0\0\0", 6)), chunk("IDAT", rgb16),
                chunk("IEND", "")}),
         {0xff102030, 0xffff8040, 0x00000000, 0xfffefdfc}},
    };
    for (const Case& c : cases) {
        IconImage image;
        EXPECT_EQ(decodeIconPng(c.png, image), "") << c.label;
        EXPECT_EQ(image.side * image.side, static_cast<int>(c.pixels.size())) << c.label;
        EXPECT_EQ(image.pixels, c.pixels) << c.label;
    }
}

TEST(DecodeIconPng, ColoursAreThoseStoredWhateverTheGammaSays) {
    // gAMA 1.0: a reader that corrects for it against a screen of 2.2 lightens every colour.
    const std::string gamma = chunk("gAMA", bigEndian32(100000));
    // One byte of data, the rendering intent. The cHRM below it is eight 4-byte numbers with no
    // sensible meaning as chromaticities, which must not change the pixels either.
    const std::string srgb = chunk("sRGB", std::string(1, '\0'));
    const std::string chromaticities = chunk("cHRM", std::string(32, '\x01'));
    IconImage plain;
    ASSERT_EQ(decodeIconPng(testPng(), plain), "");
    // gAMA stores the gamma times 100000, so the last set, with the value 1, claims a gamma of
    // 0.00001. Any correction for that would shift the colours plainly.
    for (const auto& extra : std::vector<std::vector<std::string>>{
             {gamma}, {srgb}, {gamma, chromaticities}, {chunk("gAMA", bigEndian32(1))}}) {
        IconImage image;
        EXPECT_EQ(decodeIconPng(testPng(extra), image), "");
        EXPECT_EQ(image.pixels, plain.pixels) << extra.size() << " chunk(s) before the data";
    }
}

TEST(PngFailureProblem, NamesTheChunkOrSaysWhatTheReaderSaid) {
    // A message of the form "name: CRC error" turns into a sentence about that chunk. The last row
    // has nothing before the colon, so there is no chunk to name and the message is passed on in
    // brackets like any other.
    const std::pair<const char*, std::string> cases[] = {
        {"the file is cut short", "is not a whole PNG image: it is cut short"},
        {"IDAT: CRC error", "is not a whole PNG image: chunk 'IDAT' fails its checksum"},
        {"tEXt: CRC error", "is not a whole PNG image: chunk 'tEXt' fails its checksum"},
        {"Not enough image data", "is not a PNG image that decodes (Not enough image data)"},
        {": CRC error", "is not a PNG image that decodes (: CRC error)"},
    };
    for (const auto& [message, problem] : cases) {
        EXPECT_EQ(pngFailureProblem(message), problem) << message;
    }
}

// Refused, and every buffer of the reader released (the sanitized build's leak check): each
// of these made the library's own reader leak its rows, 263,168 bytes for the last one.
TEST(DecodeIconPng, RefusesDamageInsideWholeChunks) {
    // Chunks made by chunk() carry right checksums, so these damaged streams get past the CRC and
    // have to be caught by the decoding itself.
    const std::string decodes = "is not a PNG image that decodes (";
    const std::string cutShort = "is not a whole PNG image: it is cut short";
    std::string zlibDamaged = zlibStored(rgbaRows(testPixels(), 4));
    // 0x7901 is 30977, which leaves 8 when divided by 31.
    zlibDamaged[0] = '\x79';  // the stream's header no longer checks out
    std::string adlerDamaged = zlibStored(rgbaRows(testPixels(), 4));
    // The pixel bytes stay intact and inflate without trouble; only the Adler-32 at the end of the
    // stream disagrees with them.
    adlerDamaged.back() = static_cast<char>(adlerDamaged.back() ^ 1);
    constexpr std::size_t kPixels256 = std::size_t{256} * 256;
    // 256 rows of 1 + 1024 bytes make 262,400, more than one stored block holds, so zlibStored
    // splits them over five.
    const std::string full = rgbaRows(std::vector<std::uint32_t>(kPixels256, 0xff336699U), 256);
    const std::string ihdr256 = ihdr(256, 8, 6);
    const std::string iend = chunk("IEND", "");
    const std::string idatData = zlibStored(rgbaRows(testPixels(), 4));
    struct Case {
        const char* label;
        std::string png;
        std::string problem;  // its beginning
    };
    // Filter types end at 4, so 5 is the first bad one. The 40-row stream is complete and ends
    // properly but is too short for the header; the one cut at 5000 bytes stops inside a first
    // block that announced 65535. ABCD is critical because its first letter is a capital, so a
    // reader that does not know it may not skip it.
    const std::vector<Case> cases = {
        {"zlib data damaged, its checksum right",
         pngOf({ihdr(4, 8, 6), chunk("IDAT", zlibDamaged), iend}), decodes},
        {"the stream's own checksum wrong",
         pngOf({ihdr(4, 8, 6), chunk("IDAT", adlerDamaged), iend}), decodes},
        {"a bad filter byte",
         pngOf({ihdr(4, 8, 6), chunk("IDAT", zlibStored(rgbaRows(testPixels(), 4, 5))), iend}),
         decodes},
        {"a zero-length IDAT", pngOf({ihdr(4, 8, 6), chunk("IDAT", ""), iend}), decodes},
        {"256 x 256, data for 40 rows",
         pngOf({ihdr256, chunk("IDAT", zlibStored(full.substr(0, std::size_t{40} * 1025))), iend}),
         decodes},
        {"256 x 256, the stream cut in the middle",
         pngOf({ihdr256, chunk("IDAT", zlibStored(full).substr(0, 5000)), iend}), decodes},
        {"no image data", pngOf({ihdr(4, 8, 6), iend}), decodes},
        {"an unknown critical chunk",
         pngOf({ihdr(4, 8, 6), chunk("ABCD", "x"), chunk("IDAT", idatData), iend}), decodes},
        {"no end chunk", pngOf({ihdr(4, 8, 6), chunk("IDAT", idatData)}), cutShort},
        {"a chunk's length past the end",
         pngOf({ihdr(4, 8, 6), std::string("\xff\xff\xff\xf0IDAT1234", 12)}), decodes},
    };
    for (const Case& c : cases) {
        IconImage image;
        const std::string problem = decodeIconPng(c.png, image);
        // Only the beginning is compared, since the rest of the text is the decoding library's own
        // wording.
        EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << c.label << ": " << problem;
        // A refusal must not hand over the rows decoded before the fault, as in the image with
        // data for 40 of its 256 rows.
        EXPECT_TRUE(image.pixels.empty()) << c.label;
    }
    // The same, whole: the fixtures' faults are the only ones.
    IconImage image;
    EXPECT_EQ(decodeIconPng(pngOf({ihdr256, chunk("IDAT", zlibStored(full)), iend}), image), "");
    EXPECT_EQ(image.pixels, std::vector<std::uint32_t>(kPixels256, 0xff336699U));
}

TEST(DecodeIconPng, RefusesWhatIsNotAWholePng) {
    const std::string notWhole = "is not a whole PNG image: ";
    // The slices follow the chunk sizes: 25 bytes for 13 of header data, 36 for 24 of image data,
    // 12 for the empty end chunk.
    const std::string ihdrChunk = kTwoByTwo.substr(8, 25);
    const std::string idat = kTwoByTwo.substr(33, 36);
    const std::string iend = kTwoByTwo.substr(69);
    const std::string signature = kTwoByTwo.substr(0, 8);
    std::string badEnd = kTwoByTwo;
    badEnd.back() = '\0';
    std::string damaged = kTwoByTwo;
    // The image data starts at byte 41, after IDAT's length and type, so this is the fifth byte of
    // the zlib stream, past its two header bytes. It changes from 0x50 to 0x40.
    damaged[45] = static_cast<char>(damaged[45] ^ 0x10);  // a byte of the image data
    // The 24 bytes of the stream without length, type and checksum, so that chunk() can wrap the
    // two parts anew. A reader has to join the parts before inflating them.
    const std::string idatData = kTwoByTwo.substr(41, 24);
    std::string badText = chunk("tEXt", std::string("a\0b", 3));
    // The last four bytes are the checksum. The chunk is only text and not needed for the picture,
    // yet its damage refuses the whole file.
    badText.replace(badText.size() - 4, 4, "xxxx");
    const std::pair<std::string, std::string> cases[] = {
        {kTwoByTwo, ""},
        {kTwoByTwo + "bytes after the end are left alone", ""},
        // The image data split over two chunks.
        {signature + ihdrChunk + chunk("IDAT", idatData.substr(0, 10)) +
             chunk("IDAT", idatData.substr(10)) + iend,
         ""},
        {signature + ihdrChunk + idat, notWhole + "it is cut short"},
        {kTwoByTwo.substr(0, kTwoByTwo.size() - 1), notWhole + "it is cut short"},
        {signature + ihdrChunk + idat.substr(0, 11), notWhole + "it is cut short"},
        {pngHead(16, 16), notWhole + "it is cut short"},
        {badEnd, notWhole + "chunk 'IEND' fails its checksum"},
        // Inflated as it is read: the damage shows before the chunk's checksum.
        {damaged, "is not a PNG image that decodes (IDAT: invalid distance too far back)"},
        // The header says 3 x 3 and so no longer matches its checksum.
        {pngHead(3, 3) + kTwoByTwo.substr(24), notWhole + "chunk 'IHDR' fails its checksum"},
        {signature + ihdrChunk + badText + idat + iend,
         notWhole + "chunk 'tEXt' fails its checksum"},
    };
    for (const auto& [png, problem] : cases) {
        IconImage image;
        // Compared whole, so the row with the message in brackets also fails if the decoding
        // library words it differently.
        EXPECT_EQ(decodeIconPng(png, image), problem) << png.size() << " bytes";
    }
}

// Gives each test an empty folder, named after the test, and removes it afterwards.
class IconFile : public ::testing::Test {
  protected:
    // One folder per test: ctest runs them as processes side by side.
    fs::path dir = fs::path(::testing::TempDir()) /
                   (std::string("tolvar-icon-") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());

    std::string at(const char* name) const { return (dir / name).string(); }
    void write(const char* name, const std::string& bytes) const {
        // Binary mode keeps Windows from turning each 0x0a into CR LF, which would spoil the
        // signature. The stream is a temporary, closed at the end of the statement, so the bytes
        // are on file before the test reads them.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    void SetUp() override {
        // A run that was stopped may have left the folder behind. The error code keeps remove_all
        // from throwing; if something does remain, create_directory returns false and the test
        // stops here.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        ASSERT_TRUE(fs::create_directory(dir));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

TEST_F(IconFile, RefusesWhatCannotBeAnIcon) {
    write("text.png", "not a picture at all, though named like one\n");
    write("empty.png", "");
    // Square sizes are checked on the header alone, so the text after it is not reached as image
    // data.
    write("wide.png", pngHead(32, 16) + "the rest does not matter");
    // Past the cap: refused before the decode, though its header is fine.
    write("huge.png", kTwoByTwo + std::string(kMaxIconFileBytes, '\0'));
    ASSERT_TRUE(fs::create_directory(at("folder.png")));
    const std::string none = "cannot be read: No such file or directory";
    std::vector<std::pair<std::string, std::string>> cases = {
        {at("none.png"), none},
        {"", none},
        {at("folder.png"), "is a directory, not a PNG image"},
        {at("empty.png"), "is empty"},
        {at("text.png"), "is not a PNG image"},
        {at("wide.png"), "is 32 x 16 pixels: an icon is a square of 1 to 256 pixels a side"},
        {at("huge.png"), "is larger than 16 MB, more than any icon's PNG"},
    };
#ifndef _WIN32
    // Opened without waiting for a writer, and refused.
    ASSERT_EQ(mkfifo(at("pipe.png").c_str(), 0600), 0);
    // /dev/zero has no end and reports no useful size, so it has to be refused by its kind and not
    // by reading up to a limit.
    cases.insert(cases.end(), {{at("pipe.png"), "is not a regular file"},
                               {"/dev/zero", "is not a regular file"}});
#endif
    for (const auto& [path, problem] : cases) {
        IconImage image;
        EXPECT_EQ(readIconFile(path, image), problem) << path;
        EXPECT_TRUE(image.pixels.empty()) << path;
    }
}

TEST_F(IconFile, DecodesStraightAlphaWhateverTheName) {
    // Named .jpg: the content decides. Alpha stays as written, not multiplied into the colour.
    write("icon.jpg", kTwoByTwo);
    IconImage image;
    ASSERT_EQ(readIconFile(at("icon.jpg"), image), "");
    EXPECT_EQ(image.side, 2);
    // Multiplied by its alpha, the second pixel would come out as 0x80804020 and not 0x80ff8040.
    EXPECT_EQ(image.pixels, kTwoByTwoPixels);
}

TEST_F(IconFile, RefusesAWholePngThatDoesNotDecode) {
    // Colour type 5 does not exist; the header's checksum is made to match it.
    std::string unknownColour = kTwoByTwo;
    // Byte 25 is the colour type, after the width at 16, the height at 20 and the depth at 24. The
    // checksum of the header follows its data at byte 29.
    unknownColour[25] = 5;
    unknownColour.replace(29, 4, "\x60\x03\xa2\xca", 4);
    write("colour.png", unknownColour);
    IconImage image;
    const std::string problem = readIconFile(at("colour.png"), image);
    // 33 is the length of the expected beginning up to and including the bracket.
    EXPECT_EQ(problem.substr(0, 33), "is not a PNG image that decodes (") << problem;
}

void setScreenGamma(const char* value) {
#ifdef _WIN32
    _putenv_s("SCREEN_GAMMA", value);
#else
    // The final 1 lets a new value replace the old one; with 0 the first value in the loop below
    // would stay for the later rounds.
    setenv("SCREEN_GAMMA", value, 1);
#endif
}

TEST_F(IconFile, ColoursAreThoseStoredWhateverTheScreenGamma) {
    write("plain.png", testPng());
    write("gamma.png", testPng({chunk("gAMA", bigEndian32(100000))}));
    IconImage plain;
    ASSERT_EQ(readIconFile(at("plain.png"), plain), "");
    // The baseline is read before the variable is set here and checked against the source pixels,
    // so the comparisons below cannot pass on two equally wrong images.
    EXPECT_EQ(plain.pixels, testPixels());
    for (const char* screen : {"1.0", "2.2", "0.5"}) {
        setScreenGamma(screen);
        for (const char* name : {"plain.png", "gamma.png"}) {
            IconImage image;
            EXPECT_EQ(readIconFile(at(name), image), "") << name;
            EXPECT_EQ(image.pixels, plain.pixels) << name << " with SCREEN_GAMMA=" << screen;
        }
    }
    // Keeps the last value, 0.5, from reaching later tests in the same process. On Windows an
    // empty value removes the variable; elsewhere it stays set but empty.
    setScreenGamma("");
}

// The same art exists as a PNG and in the code behind tolvarIcon(), so a change to one has to be
// made to the other, down to the pixel.
TEST_F(IconFile, TheShippedPngIsTheBuiltInArt) {
    const std::string png = std::string(TOLVAR_ASSETS) + "/icon/tolvar.png";
    IconImage image;
    ASSERT_EQ(readIconFile(png, image), "");
    const IconImage own = tolvarIcon();
    EXPECT_EQ(image.side, own.side);
    EXPECT_EQ(image.pixels, own.pixels);
}

}  // namespace
