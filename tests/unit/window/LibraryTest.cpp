#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>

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

TEST(Library, OneNeverStartedLeavesTheLibraryAlone) {
    ASSERT_TRUE(al_init());
    { Library unused; }
    EXPECT_TRUE(al_is_system_installed());
    al_uninstall_system();
}

}  // namespace
}  // namespace tolvar
