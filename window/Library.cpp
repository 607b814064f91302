#include "window/Library.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>
#include <tolvar/app/Log.h>

#include <string>

namespace tolvar {

const char* glyphsToCache(const char* configured) {
    return configured != nullptr ? configured
                                 : "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                   "[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
}

Library::~Library() {
#ifdef __EMSCRIPTEN__
    // In the browser the library's shutdown yields to the page through Asyncify and does not
    // come back: it is left to the exit handlers, which exitStatus runs once the page knows the
    // status, in the same order.
#else
    if (started) {
        al_uninstall_system();
    }
#endif
}

bool Library::start() {
    if (!al_init()) {
        log("failed to initialize allegro!\n");
        return false;
    }
    started = true;
    // The add-ons in turn, up to the first that fails.
    const char* const failed = !al_init_primitives_addon() ? "primitives"
                               : !al_init_image_addon()    ? "image"
                               : !al_init_font_addon()     ? "font"
                               : !al_init_ttf_addon()      ? "ttf"
                                                           : nullptr;
    if (failed != nullptr) {
        log(std::string("failed to initialize allegro's ") + failed + " add-on!\n");
        return false;
    }
    // Set only where missing: the configured value is the library's own string.
    ALLEGRO_CONFIG* const config = al_get_system_config();
    const char* const configured = al_get_config_value(config, "ttf", "cache_text");
    if (configured == nullptr) {
        al_set_config_value(config, "ttf", "cache_text", glyphsToCache(nullptr));
    }
    al_install_keyboard();
    al_install_mouse();
    al_install_joystick();
    return true;
}

}  // namespace tolvar
