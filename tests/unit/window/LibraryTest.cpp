#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>

#include <string>

#include "window/Library.h"

namespace tolvar {
namespace {

struct Parts {
    bool system, primitives, image, font, ttf;
};

Parts partsNow() {
    const bool system = al_is_system_installed();
    // The add-ons' own answers are only asked of an installed library.
    return {system, system && al_is_primitives_addon_initialized(),
            system && al_is_image_addon_initialized(), system && al_is_font_addon_initialized(),
            system && al_is_ttf_addon_initialized()};
}

void expectParts(const Parts& got, bool want, const char* when) {
    EXPECT_EQ(got.system, want) << when;
    EXPECT_EQ(got.primitives, want) << when;
    EXPECT_EQ(got.image, want) << when;
    EXPECT_EQ(got.font, want) << when;
    EXPECT_EQ(got.ttf, want) << when;
}

TEST(Library, SetsUpTheAddOnsAndShutsThemDownWhenItGoes) {
    al_uninstall_system();  // from nothing, whatever ran before in this process
    {
        Library library;
        ASSERT_TRUE(library.start());
        expectParts(partsNow(), true, "started");
    }
    expectParts(partsNow(), false, "gone");
    EXPECT_FALSE(al_is_keyboard_installed());
    EXPECT_FALSE(al_is_mouse_installed());
    EXPECT_FALSE(al_is_joystick_installed());
}

TEST(GlyphsToCache, EveryPrintableAsciiCharacterButTheSpaceUnlessTheConfigurationNamesItsOwn) {
    std::string want;
    for (char c = '!'; c <= '~'; ++c) {
        want += c;
    }
    EXPECT_EQ(glyphsToCache(nullptr), want);
    // A player's allegro5.cfg keeps its text, an empty one (nothing cached) too.
    for (const char* configured : {"", "0123456789", "\xc3\xa9t\xc3\xa9"}) {
        EXPECT_STREQ(glyphsToCache(configured), configured);
    }
}

// The fonts loaded after start() render those glyphs when they load: the add-on reads the
// system configuration's [ttf] cache_text.
TEST(Library, StartedAsksTheTrueTypeAddOnToCacheTheGlyphsWhenAFontLoads) {
    al_uninstall_system();
    Library library;
    ASSERT_TRUE(library.start());
    const char* const got = al_get_config_value(al_get_system_config(), "ttf", "cache_text");
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, glyphsToCache(nullptr));
}

TEST(Library, OneNeverStartedLeavesTheLibraryAlone) {
    ASSERT_TRUE(al_init());
    { Library unused; }
    EXPECT_TRUE(al_is_system_installed());
    al_uninstall_system();
}

}  // namespace
}  // namespace tolvar
