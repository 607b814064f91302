#include <allegro5/allegro_primitives.h>
#include <tolvar/app/Log.h>
#include <tolvar/game/Game.h>

#include "game/Overlay.h"

namespace tolvar {

namespace {
// Text the overlay always draws; a font that has no glyph for any of it shows nothing.
const char* const kOverlayText = "<Alt + Enter> FULLSCREEN <Alt + 1/2/3/4> WINDOWED 0123456789";
}  // namespace

Game::Game() { log("+ Game ! \n"); }

Game::~Game() {
    log("- Game ! \n");
    // The update error path skips done(); the overlay's copy of the frame goes while the display
    // still exists.
    overlay.reset();
}

int Game::init() {
    overlay.reset();
    if (const int failed = start(FontKeys::Required, Sound::Off)) {
        return failed;
    }
    // A font that loads can still draw nothing, such as TrueType at size 0.
    if (!drawsAnyGlyph(font(), kOverlayText)) {
        log(fontName() + " draws no glyph of the overlay's text (key 'mainFont' of section " +
            "[Style] in config.ini)\n");
        return 1;
    }
    overlay = std::make_unique<Overlay>();
    return 0;
}

int Game::done() {
    overlay.reset();  // its copy of the frame belongs to the display
    return ShellGame::done();
}

int Game::update() {
    readKeyboard();
    // Space wins over the other keys: the pass ends before any mode switch.
    if (al_key_down(&keyboard, ALLEGRO_KEY_SPACE)) {
        return 1;
    }
    shellInput();
    return 0;
}

int Game::draw() {
    Window& w = *window();
    const int screenW = w.getScreenW();
    const int screenH = w.getScreenH();
    al_set_target_bitmap(w.getBuffer());
    al_clear_to_color(al_map_rgb(0, 20, 40));
    // A one-pixel outline through the edge pixels' centres, drawn as filled strips: hairlines
    // on the buffer's far edges leave a row or column out on some rasterisers.
    al_draw_rectangle(0.5f, 0.5f, static_cast<float>(screenW) - 0.5f,
                      static_cast<float>(screenH) - 0.5f, al_map_rgb(200, 200, 100), 1.0f);

    ALLEGRO_DISPLAY* display = w.getDisplay();
    int x = 0;
    int y = 0;
    w.windowPosition(x, y);
    const OverlayValues values{w.currentMonitor(), x, y, al_get_display_width(display),
                               al_get_display_height(display)};
    overlay->draw(w.getBuffer(), font(), values);

    w.present();
    return 0;
}

}  // namespace tolvar
