#include "Skiff.h"

#include <allegro5/allegro_font.h>
#include <tolvar/app/Log.h>
#include <tolvar/window/Gamepad.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBoatSide = 16;
constexpr double kSpeed = 40.0;  // logical pixels a second
constexpr std::size_t kNameLength = 12;

// The files, named relative to the game's folder, as every file a game opens.
const char* const kBoatFile = "boat.png";
const char* const kBellFile = "bell.wav";

ALLEGRO_COLOR water() { return al_map_rgb(20, 60, 110); }
ALLEGRO_COLOR ink() { return al_map_rgb(230, 230, 200); }

// Where a stick or the keys push, -1 to 1 on each axis; a thumbstick's rest is left out.
double push(double keys, double dpad, double thumb) {
    const double stick = std::fabs(thumb) < 0.25 ? 0.0 : thumb;
    return std::clamp(keys + dpad + stick, -1.0, 1.0);
}

}  // namespace

int Skiff::init() {
    if (const int failed = ShellGame::init()) {
        return failed;
    }
    boat.reset(al_load_bitmap(kBoatFile));
    if (!boat) {
        tolvar::log(std::string("skiff: cannot load the sprite '") + kBoatFile + "'\n");
        return 1;
    }
    if (const std::string error = bell.load(kBellFile); !error.empty()) {
        tolvar::log(error);
        return 1;
    }
    // The music is the config's choice: [Skiff] music names its file, or nothing plays.
    if (const char* music = al_get_config_value(config(), "Skiff", "music")) {
        if (const std::string error = tide.load(music, true); !error.empty()) {
            tolvar::log(error);
            return 1;
        }
    }
    const tolvar::Window& w = *window();
    // Centred on whole logical pixels, rounded up the screen.
    x = std::floor((w.getScreenW() - kBoatSide) / 2.0);
    y = std::floor((w.getScreenH() - kBoatSide) / 2.0);
    return 0;
}

int Skiff::done() {
    boat.reset();
    return ShellGame::done();
}

int Skiff::update() {
    ShellGame::update();  // the shell's keys: Escape, Alt+Enter, Alt+1..4
    const tolvar::Input& in = input();
    if (screen == Screen::Title) {
        // Any key or pad button: the shell's own never arrive here.
        bool any = std::any_of(in.keyEvents().begin(), in.keyEvents().end(),
                               [](const tolvar::KeyEvent& e) { return e.down && !e.repeat; });
        for (int pad = 0; pad < in.gamepadCount(); ++pad) {
            for (int b = 0; b < in.gamepad(pad).buttonCount(); ++b) {
                any = any || in.gamepad(pad).pressed(b);
            }
        }
        if (any) {
            screen = Screen::Sea;
            tide.play();
            tolvar::log("skiff: start\n");
        }
        return 0;
    }
    steer();
    type();
    if (in.pressed(ALLEGRO_KEY_SPACE)) {
        ring("space");
    }
    for (int pad = 0; pad < in.gamepadCount(); ++pad) {
        if (in.gamepad(pad).pressed(tolvar::PadButton::A)) {
            ring(("pad " + std::to_string(pad)).c_str());
        }
    }
    return 0;
}

void Skiff::steer() {
    const tolvar::Input& in = input();
    const auto key = [&in](int k) { return in.down(k) ? 1.0 : 0.0; };
    double dx = key(ALLEGRO_KEY_RIGHT) - key(ALLEGRO_KEY_LEFT);
    double dy = key(ALLEGRO_KEY_DOWN) - key(ALLEGRO_KEY_UP);
    double padX = 0.0;
    double padY = 0.0;
    double thumbX = 0.0;
    double thumbY = 0.0;
    for (int pad = 0; pad < in.gamepadCount(); ++pad) {
        const tolvar::Gamepad& g = in.gamepad(pad);
        padX += g.axis(tolvar::PadStick::Dpad, 0);
        padY += g.axis(tolvar::PadStick::Dpad, 1);
        thumbX += g.axis(tolvar::PadStick::LeftThumb, 0);
        thumbY += g.axis(tolvar::PadStick::LeftThumb, 1);
    }
    dx = push(dx, padX, thumbX);
    dy = push(dy, padY, thumbY);
    const tolvar::Window& w = *window();
    x = std::clamp(x + dx * kSpeed * passSeconds(), 0.0,
                   static_cast<double>(w.getScreenW() - kBoatSide));
    y = std::clamp(y + dy * kSpeed * passSeconds(), 0.0,
                   static_cast<double>(w.getScreenH() - kBoatSide));
}

void Skiff::type() {
    const tolvar::Input& in = input();
    for (const char32_t c : in.characters()) {
        if (c == 8 && !name.empty()) {
            // Back one character: UTF-8's continuation bytes go with it.
            do {
                name.pop_back();
            } while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0U) == 0x80U);
        } else if (c == 13) {
            tolvar::log("skiff: name '" + name + "'\n");
        } else if (c >= 32 && c != 127 && name.size() < kNameLength) {
            tolvar::appendUtf8(name, c);
        }
    }
}

void Skiff::ring(const char* by) {
    bell.play();
    tolvar::log(std::string("skiff: bell (") + by + ")\n");
}

int Skiff::draw() {
    tolvar::Window& w = *window();
    al_set_target_bitmap(w.getBuffer());
    al_clear_to_color(water());
    // Whole logical pixels, so the sprite's edges stay on the pixel grid.
    al_draw_bitmap(boat.get(), std::floor(static_cast<float>(x)), std::floor(static_cast<float>(y)),
                   0);
    if (font()) {
        const char* top = screen == Screen::Title ? "PRESS ANY KEY" : name.c_str();
        al_draw_text(font(), ink(), 2.0f, 2.0f, 0, top);
    }
    w.present();
    return 0;
}
