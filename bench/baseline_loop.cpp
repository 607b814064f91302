/*
 * Draws the benchmark's reference frames in two ways. runBaseline borrows an existing Window and
 * repeats clear, copy and flip on its buffer and display, leaving ownership with the Window.
 * bareFirstFrameChild uses no Window: it starts the library, creates and destroys its own display,
 * buffer and font, and prints clock readings for its one frame.
 */
#include "baseline_loop.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>
#include <tolvar/window/Layout.h>

#include <cstdio>
#include <cstdlib>

#include "bench_clock.h"
#include "window/BufferBlit.h"

namespace tolvar::bench {

namespace {

struct Dest {
    float x, y, w, h;
};

// Where the shell's present puts the buffer in the window's current mode.
Dest destination(const Window& window) {
    // The screen size is the buffer's, before zoom: a 320 by 180 buffer at zoom 3 covers 960 by
    // 540 of the window.
    const float w = static_cast<float>(window.getScreenW());
    const float h = static_cast<float>(window.getScreenH());
    if (!window.isFullscreen()) {
        const float z = static_cast<float>(window.getZoom());
        return {0.0f, 0.0f, w * z, h * z};
    }
    MonitorRect rect{};
    al_get_monitor_info(window.getMonitor(), &rect);
    const FullscreenLayout l = fittedLayout(rect.x2 - rect.x1, rect.y2 - rect.y1,
                                            window.getScreenW(), window.getScreenH());
    return {l.offsetX, l.offsetY, l.scaledW, l.scaledH};
}

}  // namespace

void runBaseline(Window& window, int n) {
    ALLEGRO_DISPLAY* display = window.getDisplay();
    ALLEGRO_BITMAP* buffer = window.getBuffer();
    const Dest d = destination(window);
    const float w = static_cast<float>(window.getScreenW());
    const float h = static_cast<float>(window.getScreenH());
    // The back buffer is undefined after a flip: where the image leaves bars, they are cleared.
    const bool bars = d.w < static_cast<float>(al_get_display_width(display)) ||
                      d.h < static_cast<float>(al_get_display_height(display));
    const ALLEGRO_COLOR background = al_map_rgb(0, 20, 40);
    int op = 0;
    int src = 0;
    int dst = 0;
    // Read once, before the loop: the fallback copy below changes the blender and puts these
    // values back, so every frame starts with the caller's blending.
    al_get_blender(&op, &src, &dst);
    for (int i = 0; i < n; ++i) {
        // Set again on each pass, because the previous one ended with the back buffer as target.
        al_set_target_bitmap(buffer);
        al_clear_to_color(background);
        al_set_target_backbuffer(display);
        if (bars) {
            al_clear_to_color(al_map_rgb(0, 0, 0));
        }
        // The same copy as the shell's: a framebuffer blit where there is one, else the scaled
        // bitmap drawn without blending.
        if (!blitToBackbuffer(display, buffer, d.x, d.y, d.w, d.h)) {
            al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
            al_draw_scaled_bitmap(buffer, 0.0f, 0.0f, w, h, d.x, d.y, d.w, d.h, 0);
            al_set_blender(op, src, dst);
        }
        al_flip_display();
    }
}

// Reads args[0] to args[4] without checking the count, so the caller must pass all five.
int bareFirstFrameChild(const std::vector<std::string>& args) {
    const int w = std::atoi(args[0].c_str());
    const int h = std::atoi(args[1].c_str());
    const int zoom = std::atoi(args[2].c_str());
    if (!al_init() || !al_init_primitives_addon() || !al_init_font_addon() ||
        !al_init_ttf_addon() || !al_install_keyboard()) {
        return 1;
    }
    ALLEGRO_DISPLAY* display = al_create_display(w * zoom, h * zoom);
    ALLEGRO_BITMAP* buffer = display ? al_create_bitmap(w, h) : nullptr;
    ALLEGRO_FONT* font =
        buffer ? al_load_font(args[3].c_str(), std::atoi(args[4].c_str()), 0) : nullptr;
    // Each creation above is skipped when the one before it failed, so a null font stands for a
    // missing display, buffer or font alike.
    if (!font) {
        return 1;
    }
    int x = 0;
    int y = 0;
    al_get_window_position(display, &x, &y);
    int monitor = 0;
    for (int i = 0; i < al_get_num_video_adapters(); ++i) {
        MonitorRect r{};
        // Right and bottom edges are exclusive, so a window at x = 1920 belongs to the monitor
        // starting there, not to the one ending there. With no match, monitor stays 0.
        if (al_get_monitor_info(i, &r) && x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2) {
            monitor = i;
        }
    }
    al_set_target_bitmap(buffer);
    al_clear_to_color(al_map_rgb(0, 20, 40));
    // Half-pixel coordinates centre the one-pixel stroke on whole pixels: with w = 320 the sides
    // run at 0.5 and 319.5, filling columns 0 and 319.
    al_draw_rectangle(0.5f, 0.5f, static_cast<float>(w) - 0.5f, static_cast<float>(h) - 0.5f,
                      al_map_rgb(200, 200, 100), 1.0f);
    const float bottom = static_cast<float>(h - 14);
    al_hold_bitmap_drawing(true);
    al_draw_textf(font, al_map_rgb(250, 250, 250), 4.0f, 2.0f, 0, "<currentMonitor> %i", monitor);
    al_draw_textf(font, al_map_rgb(0, 250, 250), 4.0f, 16.0f, 0, "<Window Pos> %i , %i", x, y);
    al_draw_textf(font, al_map_rgb(0, 250, 250), 4.0f, 26.0f, 0, "<Window Size> %i , %i",
                  al_get_display_width(display), al_get_display_height(display));
    al_draw_text(font, al_map_rgb(200, 100, 80), 4.0f, bottom, 0, "<Alt + Enter> FULLSCREEN");
    al_draw_text(font, al_map_rgb(200, 100, 180), 180.0f, bottom, 0, "<Alt + 1/2/3/4> WINDOWED");
    // Ends the batch of text draws, so they reach the buffer before the target changes and the
    // buffer is read.
    al_hold_bitmap_drawing(false);
    al_set_target_backbuffer(display);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const float z = static_cast<float>(zoom);
    al_draw_scaled_bitmap(buffer, 0.0f, 0.0f, fw, fh, 0.0f, 0.0f, fw * z, fh * z, 0);
    al_flip_display();
    // Taken before printing, so the cost of the output is not counted in the frame's time.
    const long long presented = monotonicNs();
    std::printf("first-frame-ns %lld cpu-ns %lld\n", presented, processCpuNs());
    // The font and buffer go while their display still exists, since their bitmaps are tied to it.
    al_destroy_font(font);
    al_destroy_bitmap(buffer);
    al_destroy_display(display);
    return 0;
}

}  // namespace tolvar::bench
