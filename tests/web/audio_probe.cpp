// The browser build's sound and images, for tests/web/run.mjs: decodes the audio fixtures
// (tests/unit/audio/fixtures), loads a PNG, then plays one sample for a while, yielding to
// the browser so that Web Audio asks SDL for the frames. Each step prints one line; any
// failure prints "probe: <step> failed" and ends with status 1.
#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_image.h>
#include <emscripten.h>

#include <cstdio>

namespace {

int fail(const char* step) {
    std::printf("probe: %s failed\n", step);
    return 1;
}

}  // namespace

int main() {
    if (!al_init() || !al_init_image_addon()) {
        return fail("al_init");
    }
    if (!al_install_audio() || !al_init_acodec_addon() || !al_reserve_samples(1)) {
        return fail("al_install_audio");
    }
    ALLEGRO_SAMPLE* samples[3] = {};
    const char* files[3] = {"/tone.wav", "/tone.ogg", "/tone.mp3"};
    int status = 0;
    for (int i = 0; i < 3 && status == 0; ++i) {
        samples[i] = al_load_sample(files[i]);
        if (samples[i] == nullptr) {
            status = fail(files[i]);
        } else {
            std::printf("probe: %s %u frames at %u Hz\n", files[i],
                        al_get_sample_length(samples[i]), al_get_sample_frequency(samples[i]));
        }
    }
    ALLEGRO_BITMAP* image = status == 0 ? al_load_bitmap("/icon.png") : nullptr;
    if (status == 0 && image == nullptr) {
        status = fail("/icon.png");
    } else if (image != nullptr) {
        std::printf("probe: /icon.png %dx%d\n", al_get_bitmap_width(image),
                    al_get_bitmap_height(image));
    }
    if (status == 0 &&
        !al_play_sample(samples[1], 1.0f, 0.0f, 1.0f, ALLEGRO_PLAYMODE_LOOP, nullptr)) {
        status = fail("al_play_sample");
    }
    if (status == 0) {
        std::printf("probe: playing\n");
        // Two seconds of the browser's turns: SDL's Web Audio callback runs in them.
        for (int i = 0; i < 100; ++i) {
            emscripten_sleep(20);
        }
        al_stop_samples();
        std::printf("probe: done\n");
    }
    if (image != nullptr) {
        al_destroy_bitmap(image);
    }
    for (int i = 2; i >= 0; --i) {
        if (samples[i] != nullptr) {
            al_destroy_sample(samples[i]);
        }
    }
    al_uninstall_audio();
    return status;
}
