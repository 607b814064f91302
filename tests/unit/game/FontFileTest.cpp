#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "game/FontFile.h"
#include "game/Overlay.h"

using namespace tolvar;

namespace {

namespace fs = std::filesystem;

class FontFileProblem : public ::testing::Test {
  protected:
    // On Windows a path with a drive letter and backslashes (the temporary folder's).
    fs::path dir = fs::path(::testing::TempDir()) /
                   (std::string("tolvar-font-") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());

    std::string at(const char* name) const { return (dir / name).string(); }
    void SetUp() override {
        std::error_code ignored;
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
    std::ofstream(at("empty.fnt")).close();
    ASSERT_TRUE(fs::create_directory(at("folder.ttf")));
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
    ASSERT_NE(forward, at("font.ttf"));
    cases.insert(cases.end(), {
                                  {forward, ""},
                                  {dir.generic_string(), "is a directory, not a font file"},
                                  {(dir / "none" / "font.ttf").string(),
                                   "cannot be read: No such file or directory"},
                              });
#else
    ASSERT_EQ(mkfifo(at("pipe.fnt").c_str(), 0600), 0);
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
        EXPECT_EQ(fontFileProblem(path), expected) << "path '" << path << "'";
    }
}

// Fonts load into memory bitmaps here: the library needs no display for that.
TEST(DrawsAnyGlyph, NeedsOneGlyphThatCoversAPixel) {
    ASSERT_TRUE(al_init());
    ASSERT_TRUE(al_init_font_addon());
    ASSERT_TRUE(al_init_ttf_addon());
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    const std::string ttf = std::string(TOLVAR_ASSETS) + "/fonts/DejaVuSans.ttf";
    struct Case {
        std::string path;
        const char* text;
        int size;
        bool expected;
    };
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
        ASSERT_NE(font, nullptr) << c.path << " at size " << c.size;
        EXPECT_EQ(drawsAnyGlyph(font, c.text), c.expected)
            << c.path << " at size " << c.size << ", text '" << c.text << "'";
        al_destroy_font(font);
    }
}

}  // namespace
