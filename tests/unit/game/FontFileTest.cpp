#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "game/FontFile.h"

using namespace tolvar;

namespace {

class FontFileProblem : public ::testing::Test {
  protected:
    std::string dir = ::testing::TempDir() + "tolvar-font-test";

    std::string at(const char* name) const { return dir + "/" + name; }
    void SetUp() override { ASSERT_EQ(mkdir(dir.c_str(), 0700), 0); }
    void TearDown() override {
        for (const char* name :
             {"font.ttf", "empty.fnt", "folder.ttf", "pipe.fnt", "link.ttf", "dangling.ttf"}) {
            std::remove(at(name).c_str());
        }
        rmdir(dir.c_str());
    }
};

TEST_F(FontFileProblem, NamesWhatIsNotARegularReadableFile) {
    std::ofstream(at("font.ttf")) << "any bytes: loading decides whether they are a font";
    std::ofstream(at("empty.fnt")).close();
    ASSERT_EQ(mkdir(at("folder.ttf").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(at("pipe.fnt").c_str(), 0600), 0);
    ASSERT_EQ(symlink("font.ttf", at("link.ttf").c_str()), 0);
    ASSERT_EQ(symlink("none.ttf", at("dangling.ttf").c_str()), 0);
    const std::pair<std::string, std::string> cases[] = {
        {at("font.ttf"), ""},
        {at("link.ttf"), ""},
        {at("none.ttf"), "cannot be read: No such file or directory"},
        {at("dangling.ttf"), "cannot be read: No such file or directory"},
        {at("none/font.ttf"), "cannot be read: No such file or directory"},
        {at("font.ttf/x"), "cannot be read: Not a directory"},
        {"", "cannot be read: No such file or directory"},
        {dir, "is a directory, not a font file"},
        {at("folder.ttf"), "is a directory, not a font file"},
        {at("empty.fnt"), "is empty"},
        {at("pipe.fnt"), "is not a regular file"},  // and no wait for a writer
        {"/dev/null", "is not a regular file"},
    };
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
