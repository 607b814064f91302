#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <tolvar/app/Log.h>
#include <tolvar/game/Game.h>

#include "game/ConfigFile.h"
#include "game/FontFile.h"
#include "game/Icon.h"
#include "game/Overlay.h"
#include "game/Settings.h"

namespace tolvar {

namespace {
const char* const kConfigFile = "config.ini";
// Text the overlay always draws; a font that has no glyph for any of it shows nothing.
const char* const kOverlayText = "<Alt + Enter> FULLSCREEN <Alt + 1/2/3/4> WINDOWED 0123456789";

std::string fontAtSize(const Settings& s) {
    return "font '" + s.mainFont + "' at size " + std::to_string(s.sizeFont);
}

std::string fontKey() {
    return std::string(" (key 'mainFont' of section [Style] in ") + kConfigFile + ")\n";
}

// The window's icon: tolvar's own, or the PNG file the key names, read whole so that a file
// that is no icon is refused before the window opens. Logs the cause when it is not.
bool readIcon(const std::string& path, IconImage& icon) {
    if (path.empty()) {
        icon = tolvarIcon();
        return true;
    }
    int side = 0;
    std::string problem = iconFileProblem(path, side);
#ifdef __EMSCRIPTEN__
    // The browser shows the page's icon, not a window's; and the web build has no PNG reader.
    // The file's own checks above still hold.
    if (problem.empty()) {
        icon = tolvarIcon();
    }
#else
    if (problem.empty()) {
        // The library's image reader, which the window would set up next anyway.
        if (!al_init() || !al_init_image_addon()) {
            log("failed to initialize allegro!\n");
            return false;
        }
        problem = readIconFile(path, side, icon);
    }
#endif
    if (!problem.empty()) {
        log("icon '" + path + "' " + problem + " (key 'icon' of section [Style] in " + kConfigFile +
            ")\n");
        return false;
    }
    return true;
}
}  // namespace

Game::Game() { log("+ Game ! \n"); }

Game::~Game() {
    log("- Game ! \n");
    // The update error path skips done(); release what it would have, while the display
    // still exists, so the configuration does not leak and the font does not outlive us.
    Game::done();
}

int Game::init() {
    // A second run would leave the first configuration and font behind, and the font would
    // outlive the display it was made for.
    if (window || config || font) {
        log("Game::init runs once: the game is already initialised\n");
        return 1;
    }
    std::string error;
    config = loadConfigFile(kConfigFile, error);
    if (!config) {
        log(error);
        return 1;
    }
    const SettingsResult read =
        readSettings([this](const char* section,
                            const char* key) { return al_get_config_value(config, section, key); },
                     kConfigFile);
    if (!read.ok()) {
        log(read.error);
        return 1;
    }
    const Settings& s = read.settings;
    // Before the window, so a path that can never be a font opens nothing.
    const std::string problem = fontFileProblem(s.mainFont);
    if (!problem.empty()) {
        log("font '" + s.mainFont + "' " + problem + fontKey());
        return 1;
    }
    IconImage icon;
    if (!readIcon(s.icon, icon)) {
        return 1;
    }

    overlay = std::make_unique<Overlay>();  // done() releases it while the display exists
    window = std::make_unique<Window>(s.title, s.screenW, s.screenH, s.zoom, s.fullscreen,
                                      s.monitor, s.frameRate);
    if (!window->ready()) {
        return 1;  // the window has logged which step failed
    }
    {
        // The library copies the pixels into the window's icon: the bitmaps go at once.
        IconBitmaps bitmaps;
        if (!bitmaps.make(icon)) {
            log("failed to make the window's icon\n");
            return 1;
        }
        bitmaps.setOn(window->getDisplay());
    }

    font = al_load_font(s.mainFont.c_str(), s.sizeFont, 0);
    if (!font) {
        log("failed to load " + fontAtSize(s) + fontKey());
        return 1;
    }
    // A font that loads can still draw nothing, such as TrueType at size 0.
    if (!drawsAnyGlyph(font, kOverlayText)) {
        log(fontAtSize(s) + " draws no glyph of the overlay's text" + fontKey());
        return 1;
    }
    return 0;
}

int Game::done() {
    if (config) {
        al_destroy_config(config);
        config = nullptr;
    }
    overlay.reset();  // its copy of the frame belongs to the display
    if (font) {
        al_destroy_font(font);
        font = nullptr;
    }
    return 0;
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

void Game::readKeyboard() {
    window->pollEvents();
    // The library's state is only read: it is the library's own, which its event thread
    // writes as the focus changes.
    KeyboardState snapshot{};
    al_get_keyboard_state(&snapshot);
    keyboard = window->ownKeys(snapshot);
}

void Game::shellInput() {
    // The window manager's close (title-bar button, Alt+F4) ends the game as Escape does.
    if (al_key_down(&keyboard, ALLEGRO_KEY_ESCAPE) || window->closeRequested()) {
        quit = true;
    }
    window->handleKeys(keyboard);
}

int Game::draw() {
    const int screenW = window->getScreenW();
    const int screenH = window->getScreenH();
    al_set_target_bitmap(window->getBuffer());
    al_clear_to_color(al_map_rgb(0, 20, 40));
    // A one-pixel outline through the edge pixels' centres, drawn as filled strips: hairlines
    // on the buffer's far edges leave a row or column out on some rasterisers.
    al_draw_rectangle(0.5f, 0.5f, static_cast<float>(screenW) - 0.5f,
                      static_cast<float>(screenH) - 0.5f, al_map_rgb(200, 200, 100), 1.0f);

    ALLEGRO_DISPLAY* display = window->getDisplay();
    int x = 0;
    int y = 0;
    window->windowPosition(x, y);
    const OverlayValues values{window->currentMonitor(), x, y, al_get_display_width(display),
                               al_get_display_height(display)};
    overlay->draw(window->getBuffer(), font, values);

    window->present();
    return 0;
}

}  // namespace tolvar
