// The least a program on the shell's library costs in the browser, for the web comparison
// (measure.mjs): Allegro's display made and, each animation frame the browser calls, cleared, a
// pixel drawn and flipped. No add-on, no Asyncify, linked as the games are; what a game adds
// comes on top of it.
#include <allegro5/allegro.h>
#include <emscripten.h>

namespace {

void frame(void* display) {
    al_set_target_backbuffer(static_cast<ALLEGRO_DISPLAY*>(display));
    al_clear_to_color(al_map_rgb(0, 0, 0));
    al_draw_pixel(0.5F, 0.5F, al_map_rgb(255, 255, 255));
    al_flip_display();
}

}  // namespace

int main() {
    if (!al_init()) {
        return 1;
    }
    ALLEGRO_DISPLAY* const display = al_create_display(640, 480);
    if (display == nullptr) {
        return 1;
    }
    emscripten_set_main_loop_arg(frame, display, 0, true);
    return 0;
}
