#include <tolvar/app/Log.h>
#include <tolvar/game/ShellGame.h>

#include <utility>

#include "game/ConfigFile.h"
#include "game/FontFile.h"
#include "game/Icon.h"
#include "game/Settings.h"
#include "window/Library.h"

namespace tolvar {

namespace {
const char* const kConfigFile = "config.ini";

std::string fontKey() {
    return std::string(" (key 'mainFont' of section [Style] in ") + kConfigFile + ")\n";
}

// The window's icon: tolvar's own, or the PNG file the key names, read whole (by the
// library's image reader, set up by then) so that a file that is no icon is refused before the
// window opens. Logs the cause when it is not.
bool readIcon(const std::string& path, IconImage& icon) {
    if (path.empty()) {
        icon = tolvarIcon();
        return true;
    }
    const std::string problem = readIconFile(path, icon);
    if (!problem.empty()) {
        log("icon '" + path + "' " + problem + " (key 'icon' of section [Style] in " + kConfigFile +
            ")\n");
        return false;
    }
    return true;
}
}  // namespace

ShellGame::ShellGame() = default;

// The sound first, then the members in reverse: font, window, library, configuration.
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
    std::string fontBytes;
    if (!s.mainFont.empty()) {
        const std::string problem = readFontFile(s.mainFont, fontBytes);
        if (!problem.empty()) {
            log("font '" + s.mainFont + "' " + problem + fontKey());
            return 1;
        }
    }
    // Once for the game's life: a second start keeps it.
    if (!library_) {
        library_ = std::make_unique<Library>();
        if (!library_->start()) {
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
        // From the bytes read and checked above: the file is not opened again.
        font_ = LoadedFont::load(std::move(fontBytes), s.mainFont, s.sizeFont);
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

ALLEGRO_FONT* ShellGame::font() const { return font_ ? font_->get() : nullptr; }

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
}

void ShellGame::shellInput() {
    // The window manager's close (title-bar button, Alt+F4) ends the game as Escape does.
    if (input().down(ALLEGRO_KEY_ESCAPE) || window_->closeRequested()) {
        quit = true;
    }
    window_->handleKeys();
    // Logged by the window: nothing drawn would show again.
    if (window_->displayLost()) {
        quitWithError = true;
    }
}

}  // namespace tolvar
