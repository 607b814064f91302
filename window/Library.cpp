#include "window/Library.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>
#include <tolvar/app/Log.h>

#include <string>

namespace tolvar {

Library::~Library() {
    if (started) {
        al_uninstall_system();
    }
}

bool Library::start() {
    if (!al_init()) {
        log("failed to initialize allegro!\n");
        return false;
    }
    started = true;
    const struct {
        const char* name;
        bool (*init)();
    } addons[] = {
        {"primitives", al_init_primitives_addon},
        {"image", al_init_image_addon},
        {"font", al_init_font_addon},
        {"ttf", al_init_ttf_addon},
    };
    for (const auto& addon : addons) {
        if (!addon.init()) {
            log(std::string("failed to initialize allegro's ") + addon.name + " add-on!\n");
            return false;
        }
    }
    al_install_keyboard();
    al_install_mouse();
    al_install_joystick();
    return true;
}

}  // namespace tolvar
