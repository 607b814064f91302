/*
 * Checks the way from a font's path to a usable font: vetting and reading the file, choosing a
 * reader by the path's extension, counting the glyphs of a bitmap sheet, building the font from
 * bytes in memory and telling whether it draws anything. The file tests work in a temporary folder
 * with real files, links and pipes. The loading tests compare a font built from memory with the
 * one Allegro loads from the file by name. They use memory bitmaps throughout, so they run without
 * a display.
 */
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "game/FontFile.h"
#include "game/Overlay.h"

using namespace tolvar;

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder named after it, so that tests running side by side do not share
// files.
class FontFileProblem : public ::testing::Test {
  protected:
    // On Windows a path with a drive letter and backslashes (the temporary folder's).
    fs::path dir = fs::path(::testing::TempDir()) /
                   (std::string("tolvar-font-") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());

    // The path in the platform's own spelling, as a narrow string; the entry need not exist.
    std::string at(const char* name) const { return (dir / name).string(); }
    void SetUp() override {
        std::error_code ignored;
        // A run that was killed never reached TearDown, so its folder may still be here. It has to
        // go first, because create_directory returns false for a folder that exists and the
        // assertion would then fail.
        fs::remove_all(dir, ignored);
        ASSERT_TRUE(fs::create_directory(dir));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

TEST_F(FontFileProblem, NamesWhatIsNotARegularReadableFile) {
    std::ofstream(at("font.ttf")) << "any bytes: loading decides whether they are a font";
    // Opening and closing is enough to create a file of no bytes.
    std::ofstream(at("empty.fnt")).close();
    ASSERT_TRUE(fs::create_directory(at("folder.ttf")));
    // Each path is paired with the problem expected for it; an empty problem means that the file
    // is read.
    std::vector<std::pair<std::string, std::string>> cases = {
        {at("font.ttf"), ""},
        {at("none.ttf"), "cannot be read: No such file or directory"},
        {at("none/font.ttf"), "cannot be read: No such file or directory"},
        {"", "cannot be read: No such file or directory"},
        {dir.string(), "is a directory, not a font file"},
        {at("folder.ttf"), "is a directory, not a font file"},
        {at("empty.fnt"), "is empty"},
    };
    // A folder named beyond ASCII, given in UTF-8 as every setting is: on Windows only the
    // wide calls find it.
    const fs::path beyond = dir / fs::u8path("T\xc3\xb6lv\xc3\xa4r");
    ASSERT_TRUE(fs::create_directory(beyond));
    std::ofstream(beyond / "font.ttf") << "any bytes";
    cases.insert(cases.end(), {
                                  {(beyond / "font.ttf").u8string(), ""},
                                  {beyond.u8string(), "is a directory, not a font file"},
                                  {(beyond / "none.ttf").u8string(),
                                   "cannot be read: No such file or directory"},
                              });
#ifdef _WIN32
    // A config.ini written on Windows may spell a path with either separator.
    const std::string forward = (dir / "font.ttf").generic_string();
    // If both spellings were the same, the cases below would only repeat the ones above.
    ASSERT_NE(forward, at("font.ttf"));
    cases.insert(cases.end(), {
                                  {forward, ""},
                                  {dir.generic_string(), "is a directory, not a font file"},
                                  {(dir / "none" / "font.ttf").string(),
                                   "cannot be read: No such file or directory"},
                              });
#else
    ASSERT_EQ(mkfifo(at("pipe.fnt").c_str(), 0600), 0);
    // A relative target is resolved from the link's own folder, so this reaches font.ttf in dir
    // whatever the working directory is. The next link names a file that does not exist, and is
    // reported as missing just like a plain path.
    fs::create_symlink("font.ttf", at("link.ttf"));
    fs::create_symlink("none.ttf", at("dangling.ttf"));
    cases.insert(cases.end(),
                 {
                     {at("link.ttf"), ""},
                     {at("dangling.ttf"), "cannot be read: No such file or directory"},
                     {at("font.ttf/x"), "cannot be read: Not a directory"},
                     {at("pipe.fnt"), "is not a regular file"},  // and no wait for a writer
                     {"/dev/null", "is not a regular file"},
                 });
#endif
    for (const auto& [path, expected] : cases) {
        // Starts out filled, so a refusal that left the caller's old bytes in place would show up
        // below.
        std::string bytes = "left from before";
        EXPECT_EQ(readFontFile(path, bytes), expected) << "path '" << path << "'";
        // The bytes read are the file's (each readable one begins so), none of a refused one.
        if (expected.empty()) {
            EXPECT_EQ(bytes.substr(0, 9), "any bytes") << "path '" << path << "'";
        } else {
            EXPECT_TRUE(bytes.empty()) << "path '" << path << "'";
        }
    }
}

TEST(FontFileKind, CapsWhatIsReadAtTheBiggestFontFiles) {
    // Takes kind and size as values, so the 64 MiB limit is tried without writing such a file. The
    // limit itself passes and one byte more does not. An empty regular file is refused, and a
    // folder gets a message of its own whatever its size.
    const std::tuple<FileKind, std::uint64_t, std::string> cases[] = {
        {FileKind::Regular, 1, ""},
        {FileKind::Regular, kMaxFontFileBytes, ""},
        {FileKind::Regular, kMaxFontFileBytes + 1,
         "is larger than 64 MiB, more than any font file"},
        {FileKind::Regular, 0, "is empty"},
        {FileKind::Directory, 4096, "is a directory, not a font file"},
        {FileKind::Pipe, 0, "is not a regular file"},
        {FileKind::Device, 0, "is not a regular file"},
        {FileKind::Socket, 0, "is not a regular file"},
        {FileKind::Other, 0, "is not a regular file"},
    };
    for (const auto& [kind, size, problem] : cases) {
        EXPECT_EQ(fontFileProblem(kind, size), problem) << size;
    }
}

TEST(FontReaderFor, ChoosesAsTheLibrarysLoaderDoesByName) {
    // Only the path is looked at, so none of these files has to exist. Case does not matter, the
    // last extension counts (font.ttf.png is a bitmap), and a dot in a folder's name does not,
    // with either separator. An extension that settles nothing, or none at all, gives both readers
    // in turn.
    const std::pair<const char*, FontReader> cases[] = {
        {"DejaVuSans.ttf", FontReader::TrueType},
        {"fonts/A.TTF", FontReader::TrueType},
        {"font.png", FontReader::Bitmap},
        {"font.Tga", FontReader::Bitmap},
        {"f.bmp", FontReader::Bitmap},
        {"f.pcx", FontReader::Bitmap},
        {"f.jpg", FontReader::Bitmap},
        {"font.otf", FontReader::TrueTypeThenBitmap},
        {"font", FontReader::TrueTypeThenBitmap},
        {"fonts.png/font", FontReader::TrueTypeThenBitmap},  // the folder's name is no extension
        {"fonts.ttf\\font", FontReader::TrueTypeThenBitmap},
        {"font.ttf.png", FontReader::Bitmap},
    };
    for (const auto& [path, reader] : cases) {
        EXPECT_EQ(fontReaderFor(path), reader) << path;
    }
}

// A sheet as the library's bitmap-font format lays it out: background 0, glyph boxes of
// pixels != 0 each with background above and to the left.
std::vector<std::uint32_t> sheet(const std::vector<std::string>& rows) {
    std::vector<std::uint32_t> pixels;
    for (const std::string& row : rows) {
        // Two different non-zero values stand for glyph pixels, so a box mixing # and o shows that
        // anything but background belongs to the glyph.
        std::transform(row.begin(), row.end(), std::back_inserter(pixels), [](char c) {
            return c == '.' ? 0U : c == '#' ? 0xffffffffU : 0xff0000ffU;
        });
    }
    return pixels;
}

TEST(BitmapFontGlyphs, CountsTheBoxesAsTheLibraryGrabsThem) {
    struct Case {
        const char* label;
        std::vector<std::string> rows;
        int glyphs;
    };
    // The right edge case shows that a box may end at the sheet's right and bottom borders, with
    // no background beyond it.
    const std::vector<Case> cases = {
        {"two glyphs on a row", {"........", ".##.#o..", ".o#.##..", "........"}, 2},
        {"two rows of one", {"....", ".##.", "....", ".#..", "...."}, 2},
        {"a glyph at the right edge", {"....", "..##", "..##"}, 1},
        {"background alone", {"....", "....", "...."}, 0},
        {"one pixel wide", {"...", ".#.", "..."}, 1},
    };
    for (const Case& c : cases) {
        // The first row gives the width, so the rows of a case must all be equally long.
        const int w = static_cast<int>(c.rows[0].size());
        const int h = static_cast<int>(c.rows.size());
        EXPECT_EQ(bitmapFontGlyphs(sheet(c.rows), w, h), c.glyphs) << c.label;
    }
    // One pixel of background holds no glyph. The line after it claims 2 x 2 pixels but passes
    // three, and expects a count of 0.
    EXPECT_EQ(bitmapFontGlyphs({0}, 1, 1), 0);
    EXPECT_EQ(bitmapFontGlyphs({0, 0, 0}, 2, 2), 0);  // fewer pixels than the sides say
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first call passes no buffer and only asks for the number of ranges. Each range is a first
// and a last code point, hence two ints apiece: a font with 3 ranges fills 6.
std::vector<int> rangesOf(ALLEGRO_FONT* font) {
    const int n = al_get_font_ranges(font, 0, nullptr);
    std::vector<int> ranges(static_cast<std::size_t>(n) * 2);
    al_get_font_ranges(font, n, ranges.data());
    return ranges;
}

// Loaded from memory as the library loads the file by name: the same glyphs, the same sizes.
TEST(LoadedFont, FromTheBytesAsTheLibraryLoadsTheFile) {
    ASSERT_TRUE(al_init());
    // The image add-on is what reads and writes the PNG. The font add-on has to come before the
    // TrueType one, which registers its loader with it.
    ASSERT_TRUE(al_init_image_addon());
    ASSERT_TRUE(al_init_font_addon());
    ASSERT_TRUE(al_init_ttf_addon());
    // The flags apply to bitmaps created from here on, so they are set before the grid and the
    // fonts are made.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    const fs::path dir = fs::path(::testing::TempDir()) / "tolvar-font-LoadedFont";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    ASSERT_TRUE(fs::create_directory(dir));
    // A bitmap font of three glyphs, 3 x 5 pixels each, as a PNG.
    const std::vector<std::string> rows = {".............", ".###.#o#.###.", ".#o#.#.#.o#..",
                                           ".###.#o#.###.", ".#...#o#.#...", ".#...###.###.",
                                           "............."};
    // Three glyphs of 3 columns with background before, between and after them make 13 columns; 5
    // rows with one of background above and below make 7.
    ALLEGRO_BITMAP* grid = al_create_bitmap(13, 7);
    ASSERT_NE(grid, nullptr);
    // al_put_pixel draws to the current target, not to a bitmap it is given.
    al_set_target_bitmap(grid);
    const std::vector<std::uint32_t> px = sheet(rows);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x) {
            const std::uint32_t p =
                px[static_cast<std::size_t>(y) * 13 + static_cast<std::size_t>(x)];
            // Background becomes opaque yellow. Both glyph values have 255 in their low byte, so #
            // and o alike become opaque red.
            al_put_pixel(x, y,
                         p == 0 ? al_map_rgba(255, 255, 0, 255)
                                : al_map_rgba(static_cast<unsigned char>(p & 255U), 0, 0, 255));
        }
    }
    const std::string png = (dir / "sheet.png").string();
    ASSERT_TRUE(al_save_bitmap(png.c_str(), grid));
    al_destroy_bitmap(grid);
    const std::string ttf = std::string(TOLVAR_ASSETS) + "/fonts/DejaVuSans.ttf";
    const std::string otf = (dir / "DejaVuSans.otf").string();  // no extension of its own
    const std::string noName = (dir / "sheet").string();
    // These copies have names that do not settle the format, .otf and no extension, so both go
    // through the reader that tries TrueType first and then bitmap.
    fs::copy_file(ttf, otf);
    fs::copy_file(png, noName);
    // The first path is loaded from memory; the second is the same content under its telling name,
    // which the library loads as the reference.
    const std::pair<std::string, std::string> cases[] = {
        {ttf, ttf}, {otf, ttf}, {png, png}, {noName, png}};
    for (const auto& [path, reference] : cases) {
        ALLEGRO_FONT* byName = al_load_font(reference.c_str(), 12, 0);
        ASSERT_NE(byName, nullptr) << reference;
        {
            // The path goes along with the bytes because its extension picks the reader. The bytes
            // are a temporary that is gone after this line, so the font cannot lean on the
            // caller's copy.
            const std::unique_ptr<LoadedFont> loaded = LoadedFont::load(fileBytes(path), path, 12);
            ASSERT_NE(loaded, nullptr) << path;
            EXPECT_EQ(rangesOf(loaded->get()), rangesOf(byName)) << path;
            EXPECT_EQ(al_get_font_line_height(loaded->get()), al_get_font_line_height(byName))
                << path;
            // Drawn after the bytes were handed over: a TrueType font reads them now.
            EXPECT_EQ(al_get_text_width(loaded->get(), " !\"W"), al_get_text_width(byName, " !\"W"))
                << path;
            EXPECT_TRUE(drawsAnyGlyph(loaded->get(), "!")) << path;
        }
        al_destroy_font(byName);
    }
    EXPECT_EQ(LoadedFont::load("not a font at all", otf, 12), nullptr);
    EXPECT_EQ(LoadedFont::load("not a font at all", png, 12), nullptr);
    // These are good PNG bytes, refused only because the name allows no other reader. Under .otf
    // or .png above, it is the bytes that fit no reader tried.
    EXPECT_EQ(LoadedFont::load(fileBytes(png), ttf, 12), nullptr);  // .ttf is TrueType only
    fs::remove_all(dir, ignored);
}

// Fonts load into memory bitmaps here: the library needs no display for that.
TEST(DrawsAnyGlyph, NeedsOneGlyphThatCoversAPixel) {
    ASSERT_TRUE(al_init());
    ASSERT_TRUE(al_init_font_addon());
    ASSERT_TRUE(al_init_ttf_addon());
    // Set before the loop, since a font's glyphs go into bitmaps made under the flags in force.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    const std::string ttf = std::string(TOLVAR_ASSETS) + "/fonts/DejaVuSans.ttf";
    struct Case {
        std::string path;
        const char* text;
        int size;
        bool expected;
    };
    // The same font file serves every row, so only text and size decide. A negative size is a real
    // size to the TrueType add-on: W draws at -10, and it is the extreme value that draws nothing.
    const Case cases[] = {
        {ttf, "<Alt + Enter> FULLSCREEN", 10, true},
        {ttf, "W", -10, true},
        {ttf, "   W", 10, true},  // one glyph is enough
        {ttf, "   ", 10, false},  // a space covers no pixel
        {ttf, "", 10, false},
        {ttf, "<Alt + Enter> FULLSCREEN", 0, false},        // loads, renders nothing
        {ttf, "<Alt + Enter> FULLSCREEN", -100000, false},  // past what the rasteriser takes
    };
    for (const Case& c : cases) {
        ALLEGRO_FONT* font = al_load_font(c.path.c_str(), c.size, 0);
        // Holds for every row, the sizes 0 and -100000 included: a font that loads is no proof
        // that its text will be visible, which is what drawsAnyGlyph tells.
        ASSERT_NE(font, nullptr) << c.path << " at size " << c.size;
        EXPECT_EQ(drawsAnyGlyph(font, c.text), c.expected)
            << c.path << " at size " << c.size << ", text '" << c.text << "'";
        al_destroy_font(font);
    }
}

}  // namespace
