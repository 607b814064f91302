#include "Drift.h"

#include <allegro5/allegro_primitives.h>
#include <tolvar/app/Log.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kSpriteSize = 16;

// A whole number as config.ini writes it; false for anything else.
bool readInt(const char* text, int& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

ALLEGRO_COLOR background() { return al_map_rgb(24, 28, 48); }
ALLEGRO_COLOR spriteBody() { return al_map_rgb(240, 160, 40); }
ALLEGRO_COLOR spriteEye() { return al_map_rgb(40, 20, 10); }
ALLEGRO_COLOR marker() { return al_map_rgb(255, 0, 255); }
ALLEGRO_COLOR markerArms() { return al_map_rgb(120, 0, 120); }
ALLEGRO_COLOR text() { return al_map_rgb(220, 220, 220); }

// Fills the logical pixels [x, x + w) x [y, y + h) of the target bitmap.
void fill(float x, float y, float w, float h, ALLEGRO_COLOR colour) {
    al_draw_filled_rectangle(x, y, x + w, y + h, colour);
}

}  // namespace

int Drift::init() {
    if (const int failed = ShellGame::init()) {
        return failed;
    }
    if (!font()) {
        tolvar::log("drift draws text: key 'mainFont' of section [Style] missing in config.ini\n");
        return 1;
    }
    // The shell keeps the whole file, so the game's own section is read from it.
    const char* value = al_get_config_value(config(), "Drift", "speed");
    if (!value) {
        tolvar::log("key 'speed' of section [Drift] missing in config.ini\n");
        return 1;
    }
    int pixelsPerSecond = 0;
    if (!readInt(value, pixelsPerSecond)) {
        tolvar::log("key 'speed' of section [Drift] in config.ini is not a whole number\n");
        return 1;
    }
    speed = pixelsPerSecond;
    return 0;
}

int Drift::update() {
    ShellGame::update();  // the shell's keys

    // Moved by the time the last pass took, not by the pass: the same speed at any frame rate.
    const double loop = window()->getScreenW() + kSpriteSize;  // in on the left as it leaves
    travel = std::fmod(travel + speed * passSeconds(), loop);
    if (travel < 0.0) {
        travel += loop;
    }
    return 0;
}

int Drift::draw() {
    al_set_target_bitmap(window()->getBuffer());
    al_clear_to_color(background());

    // Whole logical pixels, so the sprite's edges stay on the pixel grid.
    const float x = std::floor(static_cast<float>(travel)) - kSpriteSize;
    const int top =
        (window()->getScreenH() - kSpriteSize) / 2;  // the middle, rounded up the screen
    const float y = static_cast<float>(top);
    fill(x, y, kSpriteSize, kSpriteSize, spriteBody());
    fill(x + 11, y + 4, 2, 3, spriteEye());

    if (const std::optional<tolvar::LogicalPoint> p = window()->mouseLogical()) {
        const float mx = static_cast<float>(p->x);
        const float my = static_cast<float>(p->y);
        // Four arms point at the pixel, which itself is drawn last and alone in its colour.
        fill(mx - 4, my, 3, 1, markerArms());
        fill(mx + 2, my, 3, 1, markerArms());
        fill(mx, my - 4, 1, 3, markerArms());
        fill(mx, my + 2, 1, 3, markerArms());
        fill(mx, my, 1, 1, marker());
        al_draw_textf(font(), text(), 2.0f, 2.0f, 0, "%i, %i", p->x, p->y);
    }

    window()->present();
    return 0;
}
