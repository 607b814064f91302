#include <allegro5/allegro_image.h>
#include <tolvar/app/Log.h>
#include <tolvar/game/ShellGame.h>

#include "game/ConfigFile.h"
#include "game/FontFile.h"
#include "game/Icon.h"
#include "game/Settings.h"

namespace tolvar {

namespace {
const char* const kConfigFile = "config.ini";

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
    if (problem.empty()) {
        // The library's image reader, which the window would set up next anyway.
        if (!al_init() || !al_init_image_addon()) {
            log("failed to initialize allegro!\n");
            return false;
        }
        problem = readIconFile(path, side, icon);
    }
    if (!problem.empty()) {
        log("icon '" + path + "' " + problem + " (key 'icon' of section [Style] in " + kConfigFile +
            ")\n");
        return false;
    }
    return true;
}
}  // namespace

ShellGame::ShellGame() = default;

// The sound first, then the members in reverse: font, window, configuration.
ShellGame::~ShellGame() { audio_.stop(); }

int ShellGame::init() { return start(FontKeys::Optional, Sound::On); }

int ShellGame::start(FontKeys fontKeys, Sound sound) {
    // A second start begins from nothing, as the first did.
    audio_.stop();
    done();
    window_.reset();

    std::string error;
    config_.reset(loadConfigFile(kConfigFile, error));
    if (!config_) {
        log(error);
        return 1;
    }
    ALLEGRO_CONFIG* c = config_.get();
    const SettingsResult read = readSettings(
        [c](const char* section, const char* key) { return al_get_config_value(c, section, key); },
        kConfigFile, fontKeys == FontKeys::Required);
    if (!read.ok()) {
        log(read.error);
        return 1;
    }
    const Settings& s = read.settings;
    // Before the window, so a path that can never be a font opens nothing.
    if (!s.mainFont.empty()) {
        const std::string problem = fontFileProblem(s.mainFont);
        if (!problem.empty()) {
            log("font '" + s.mainFont + "' " + problem + fontKey());
            return 1;
        }
    }
    IconImage icon;
    if (!readIcon(s.icon, icon)) {
        return 1;
    }

    window_ = std::make_unique<Window>(s.title, s.screenW, s.screenH, s.zoom, s.fullscreen,
                                       s.monitor, s.frameRate);
    if (!window_->ready()) {
        return 1;  // the window has logged which step failed
    }
    {
        // The library copies the pixels into the window's icon: the bitmaps go at once.
        IconBitmaps bitmaps;
        if (!bitmaps.make(icon)) {
            log("failed to make the window's icon\n");
            return 1;
        }
        bitmaps.setOn(*window_);
    }

    if (!s.mainFont.empty()) {
        fontName_ = "font '" + s.mainFont + "' at size " + std::to_string(s.sizeFont);
        font_.reset(al_load_font(s.mainFont.c_str(), s.sizeFont, 0));
        if (!font_) {
            log("failed to load " + fontName_ + fontKey());
            return 1;
        }
    }
    if (sound == Sound::On) {
        audio_.start();
    }
    return 0;
}

int ShellGame::done() {
    font_.reset();
    fontName_.clear();
    config_.reset();
    return 0;
}

int ShellGame::update() {
    readKeyboard();
    shellInput();
    return 0;
}

int ShellGame::draw() {
    al_set_target_bitmap(window_->getBuffer());
    al_clear_to_color(al_map_rgb(0, 0, 0));
    window_->present();
    return 0;
}

void ShellGame::readKeyboard() {
    // Where no thread of the library feeds the music (the browser), the pass does.
    audio_.pass();
    window_->pollEvents();
    // The library's state is only read: it is the library's own, which its event thread
    // writes as the focus changes.
    KeyboardState snapshot{};
    al_get_keyboard_state(&snapshot);
    keyboard = window_->ownKeys(snapshot);
}

void ShellGame::shellInput() {
    // The window manager's close (title-bar button, Alt+F4) ends the game as Escape does.
    if (al_key_down(&keyboard, ALLEGRO_KEY_ESCAPE) || window_->closeRequested()) {
        quit = true;
    }
    window_->handleKeys(keyboard);
}

}  // namespace tolvar
