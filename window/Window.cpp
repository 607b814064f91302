#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>
#include <tolvar/app/Log.h>
#include <tolvar/window/Window.h>

#include <optional>
#include <utility>
#include <vector>

#include "window/BufferBlit.h"
#include "window/Desktop.h"
#include "window/KeyLatches.h"
#include "window/Monitors.h"

namespace tolvar {

namespace {

void logTooLarge(int w, int h, int limit) {
    log(std::to_string(w) + " x " + std::to_string(h) + " is larger than the display limit of " +
        std::to_string(limit) + " pixels a side\n");
}

// The library's adapters. Read only at start: on Allegro 5.2.8 to 5.2.10 asking for a monitor
// that has been switched off since crashes, and the list never learns of one plugged in.
std::vector<MonitorRect> libraryMonitors() {
    std::vector<MonitorRect> monitors;
    for (int i = 0; i < al_get_num_video_adapters(); ++i) {
        MonitorRect rect{};  // a failed query leaves an empty rectangle that never matches
        al_get_monitor_info(i, &rect);
        monitors.push_back(rect);
    }
    return monitors;
}

// How long the desktop must stay quiet after its monitors change before a full-screen window is
// checked against its monitor: window managers that refit the window themselves do so first.
constexpr double kFitSettleSeconds = 0.5;

// Refits tried after one change of the monitors. mutter on X11 refuses full-screen to a window
// still larger than the monitor it now stands on; once the first refit has made it windowed
// and small, the second is taken.
constexpr int kMaxRefits = 2;

// Keeps the press or release of a key the bindings read.
void queueKey(KeyLatches& keys, int keycode, bool down) {
    if (keycode == ALLEGRO_KEY_ALT) {
        keys.queue(BoundKey::Alt, down);
    } else if (keycode == ALLEGRO_KEY_ENTER) {
        keys.queue(BoundKey::Enter, down);
    } else if (keycode >= ALLEGRO_KEY_1 && keycode <= ALLEGRO_KEY_4) {
        keys.queue(
            static_cast<BoundKey>(static_cast<int>(BoundKey::Digit1) + keycode - ALLEGRO_KEY_1),
            down);
    }
}

}  // namespace

Window::Window(std::string title_, int screenW_, int screenH_, int zoom_, bool fullscreen_,
               int monitor_)
    : title(std::move(title_)),
      screenW(screenW_),
      screenH(screenH_),
      zoom(zoom_),
      monitor(monitor_),
      fullscreen(fullscreen_),
      keys(std::make_unique<KeyLatches>()),
      desktop(makeDesktop()) {
    log("+ Window ! \n");
    // A constructor reaches only its own class's init; say so rather than look virtual.
    Window::init();
}

Window::~Window() {
    if (events) {  // unlike bitmaps and displays, the library asserts on a null queue
        al_destroy_event_queue(events);
    }
    al_destroy_bitmap(buffer);
    if (display) {
        desktop->destroyDisplay(display);
    }
    log("- Window ! \n");
}

int Window::init() {
    // A second run would leave the first display and buffer behind.
    if (initialised) {
        log("Window::init runs once, from the constructor\n");
        return -1;
    }
    initialised = true;
    // Registers the library's shutdown with atexit, so every handle must be gone before main
    // returns.
    if (!al_init()) {
        log("failed to initialize allegro!\n");
        return -1;
    }
    al_init_primitives_addon();
    al_init_image_addon();
    al_init_font_addon();
    al_init_ttf_addon();
    al_install_keyboard();
    al_install_mouse();
    al_install_joystick();

    // With XRandR the library asserts (and aborts) when asked for an adapter that does not exist.
    const int adapters = al_get_num_video_adapters();
    const int adapter = usableAdapter(monitor, adapters);
    if (adapter != monitor) {
        log("monitor " + std::to_string(monitor) + " does not exist (" + std::to_string(adapters) +
            " found), using monitor " + std::to_string(adapter) + "\n");
        monitor = adapter;
    }
    const std::vector<MonitorRect> atStart = libraryMonitors();
    if (desktop->open()) {
        monitorOrder = adapterOrder(atStart, desktop->monitors());
        monitors = rectsOf(numberedMonitors(monitorOrder, desktop->monitors()));
    } else {
        monitors = atStart;  // no RandR 1.5: the library's list is the best there is
    }

    const int createdOn = displayAdapter(al_get_allegro_version(), monitor);
    al_set_new_display_adapter(createdOn);

    // On X11 the adapter alone does not place the window: the window manager would put it
    // wherever it likes. The library takes the position relative to the adapter's corner
    // there, and in desktop coordinates on Windows.
    const int displayW = zoom * screenW;
    const int displayH = zoom * screenH;
    const auto known = [&atStart](int i) {
        return i >= 0 && static_cast<std::size_t>(i) < atStart.size();
    };
    if (known(monitor) && known(createdOn)) {
        const MonitorRect origin = desktop->placesFromAdapterCorner()
                                       ? atStart[static_cast<std::size_t>(createdOn)]
                                       : MonitorRect{};
        const WindowPosition at =
            centredFrom(origin, atStart[static_cast<std::size_t>(monitor)], displayW, displayH);
        al_set_new_window_position(at.x, at.y);
    }

    if (!sideWithin(displayW, displayH, kMaxWindowSide)) {
        log("failed to create display!\n");
        logTooLarge(displayW, displayH, kMaxWindowSide);
        return -1;
    }
    display = al_create_display(displayW, displayH);
    if (!display) {
        log("failed to create display!\n");
        return -1;
    }
    // The driver clips drawing beyond its largest surface, so a display past it could never
    // show the whole frame.
    maxSide = maxDisplaySide(al_get_display_option(display, ALLEGRO_MAX_BITMAP_SIZE));
    if (!sideWithin(displayW, displayH, maxSide)) {
        log("failed to create display!\n");
        logTooLarge(displayW, displayH, maxSide);
        return -1;
    }

    // A buffer the GPU cannot hold would silently become a memory bitmap, and every frame
    // would then be drawn in software: treat that as the failure it is.
    buffer = al_create_bitmap(screenW, screenH);
    if (buffer && (al_get_bitmap_flags(buffer) & ALLEGRO_MEMORY_BITMAP)) {
        al_destroy_bitmap(buffer);
        buffer = nullptr;
    }
    if (!buffer) {
        log("failed to create buffer!\n");
        return -1;
    }

    al_set_window_title(display, title.c_str());
    desktop->track(display);

    // The close button and resizes from the display's events. The keyboard is polled; its
    // events only fill in presses a snapshot missed (KeyLatches::replay).
    events = al_create_event_queue();
    if (events) {
        al_register_event_source(events, al_get_display_event_source(display));
        if (al_is_keyboard_installed()) {
            al_register_event_source(events, al_get_keyboard_event_source());
        }
    }

    desktop->takeImposedSize(display);

    // Starting full-screen runs the real switch once, before the first frame.
    if (fullscreen) {
        fullscreen = false;
        toggleFullscreen();
    }
    return 0;
}

void Window::pollEvents() {
    const Desktop::Changes changed = desktop->poll();
    if (changed.monitors) {
        rememberMonitors(monitorOrder, desktop->monitors());
        monitors = rectsOf(numberedMonitors(monitorOrder, desktop->monitors()));
    }
    // A full-screen window the window manager has moved to another monitor (its own gone, or
    // resized) is laid out for the monitor it now covers.
    if (fullscreen && (changed.monitors || changed.window)) {
        monitor = currentMonitor();
        if (changed.monitors) {
            desktop->coverMonitor(display, monitorRect(monitor));
            refitsLeft = kMaxRefits;
        }
        if (changed.monitors || fitCheckAt >= 0.0) {
            fitCheckAt = al_get_time() + kFitSettleSeconds;
        }
    }
    // A window whose monitor went away may be left mostly off the desktop; the window system
    // may move it by itself first, so it is checked until it is seen wholly on the monitors.
    if (changed.monitors) {
        strandCheck = true;
    }
    if (!fullscreen && strandCheck && (changed.monitors || changed.window)) {
        bringOntoMonitors();
    }

    readDisplayEvents();

    if (fitCheckAt >= 0.0 && al_get_time() >= fitCheckAt) {
        fitCheckAt = -1.0;
        checkFullscreenFit();
    }
}

void Window::readDisplayEvents() {
    ALLEGRO_EVENT event;
    while (events && al_get_next_event(events, &event)) {
        if (event.type == ALLEGRO_EVENT_KEY_DOWN || event.type == ALLEGRO_EVENT_KEY_UP) {
            queueKey(*keys, event.keyboard.keycode, event.type == ALLEGRO_EVENT_KEY_DOWN);
        } else if (event.type == ALLEGRO_EVENT_DISPLAY_CLOSE) {
            closeAsked = true;
        } else if (event.type == ALLEGRO_EVENT_DISPLAY_RESIZE) {
            // The window manager resized the window (a monitor's mode changed under a
            // full-screen window): the library keeps the old size, and draws at the old origin,
            // until told.
            al_acknowledge_resize(display);
            if (fullscreen) {
                monitor = currentMonitor();
            }
        }
    }
}

void Window::checkFullscreenFit() {
    if (!fullscreen) {
        return;
    }
    MonitorRect window{};
    windowPosition(window.x1, window.y1);
    window.x2 = window.x1 + al_get_display_width(display);
    window.y2 = window.y1 + al_get_display_height(display);
    const std::optional<int> target = monitorToRefit(monitors, window);
    if (!target || refitsLeft <= 0) {
        return;
    }
    --refitsLeft;
    // Some window managers leave a full-screen window at its old size and place when its
    // monitor changes or goes (openbox; mutter after a mode change). Leaving full-screen and
    // entering it again, on the monitor the window stands on, has them cover that monitor.
    toggleFullscreen();
    const MonitorRect m = monitorRect(*target);
    const WindowPosition at =
        centredOn(m, al_get_display_width(display), al_get_display_height(display));
    al_set_window_position(display, m.x1 + at.x, m.y1 + at.y);
    toggleFullscreen();
    // Looked at again once settled, in case the window manager refused this one.
    fitCheckAt = al_get_time() + kFitSettleSeconds;
}

void Window::windowPosition(int& x, int& y) const {
    x = 0;
    y = 0;
    if (!desktop->windowPosition(x, y)) {
        al_get_window_position(display, &x, &y);
    }
}

void Window::bringOntoMonitors() {
    int x = 0;
    int y = 0;
    windowPosition(x, y);
    const std::optional<WindowPosition> onto =
        ontoMonitors(monitors, x, y, al_get_display_width(display), al_get_display_height(display));
    if (!onto) {
        strandCheck = false;
    } else if (onto->x != x || onto->y != y) {
        al_set_window_position(display, onto->x, onto->y);
        strandCheck = false;
    }
}

int Window::currentMonitor() const {
    int x = 0;
    int y = 0;
    windowPosition(x, y);
    return monitorAt(monitors, x, y);
}

MonitorRect Window::monitorRect(int index) const {
    if (index >= 0 && static_cast<std::size_t>(index) < monitors.size()) {
        return monitors[static_cast<std::size_t>(index)];
    }
    return MonitorRect{};  // no monitor at all
}

FullscreenLayout Window::imageLayout() const {
    // From the size the library has acknowledged, not from the monitor: a window manager may
    // give the window a size of its own (a tiling one always does), and full-screen is the
    // monitor's size only once the window manager has made it so.
    return fittedLayout(al_get_display_width(display), al_get_display_height(display), screenW,
                        screenH, fullscreen ? 0 : zoom);
}

void Window::handleKeys(KeyboardState state) {
    const auto apply = [this](const KeyActions& actions) {
        if (actions.toggleFullscreen) {
            toggleFullscreen();
        }
        for (int i = 0; i < actions.zoomCount; ++i) {
            setZoom(actions.zooms[static_cast<std::size_t>(i)]);
        }
    };
    // The events first, then the snapshot, which is the truth where they disagree (a key
    // released while another window held the focus sends no event here).
    for (const KeyActions& actions : keys->replay(state.display == display)) {
        apply(actions);
    }
    apply(keys->update(al_key_down(&state, ALLEGRO_KEY_ALT), al_key_down(&state, ALLEGRO_KEY_ENTER),
                       {al_key_down(&state, ALLEGRO_KEY_1), al_key_down(&state, ALLEGRO_KEY_2),
                        al_key_down(&state, ALLEGRO_KEY_3), al_key_down(&state, ALLEGRO_KEY_4)}));
}

void Window::toggleFullscreen() {
    fitCheckAt = -1.0;  // the player's switch settles the window's place
    monitor = currentMonitor();

    if (fullscreen) {
        al_set_display_flag(display, ALLEGRO_FULLSCREEN_WINDOW, false);
        desktop->stopCovering();
        fullscreen = false;
        // The window manager restores the size from before full-screen, and a resize asked
        // while full-screen is dropped: ask again so a zoom chosen meanwhile shows now.
        al_resize_display(display, screenW * zoom, screenH * zoom);
        // Back where it stood, unless its monitor went away meanwhile.
        if (windowedAt) {
            const std::optional<WindowPosition> onto = ontoMonitors(
                monitors, windowedAt->x, windowedAt->y, screenW * zoom, screenH * zoom);
            const WindowPosition back = onto ? *onto : *windowedAt;
            al_set_window_position(display, back.x, back.y);
        }
    } else {
        // A window manager covers the monitor it judges the window to stand on, by rules of its
        // own for a window across two monitors; a window wholly on the monitor it is to cover
        // leaves no doubt.
        int x = 0;
        int y = 0;
        windowPosition(x, y);
        const WindowPosition inside =
            keptInside(monitorRect(monitor), x, y, al_get_display_width(display),
                       al_get_display_height(display));
        if (!monitors.empty() && (inside.x != x || inside.y != y)) {
            al_set_window_position(display, inside.x, inside.y);
        }
        windowedAt = monitors.empty() ? WindowPosition{x, y} : inside;
        al_set_display_flag(display, ALLEGRO_FULLSCREEN_WINDOW, true);
        desktop->coverMonitor(display, monitorRect(monitor));
        fullscreen = true;
    }
}

void Window::setZoom(int k) {
    if (!sideWithin(screenW * k, screenH * k, maxSide)) {
        logTooLarge(screenW * k, screenH * k, maxSide);
        return;  // the zoom stays as it was
    }
    zoom = k;
    al_resize_display(display, screenW * k, screenH * k);
    // Where no window manager moves it, a window grown past its monitor's edge would show part
    // of the picture off the desktop: it goes wholly onto the monitor it stands on.
    if (!fullscreen && !desktop->keepsGrownWindowsOnMonitor() && !monitors.empty()) {
        int x = 0;
        int y = 0;
        windowPosition(x, y);
        const WindowPosition inside =
            keptInside(monitorRect(currentMonitor()), x, y, screenW * k, screenH * k);
        if (inside.x != x || inside.y != y) {
            al_set_window_position(display, inside.x, inside.y);
        }
    }
}

std::optional<LogicalPoint> Window::toLogical(int displayX, int displayY) const {
    // The same placement present() draws with.
    const FullscreenLayout l = imageLayout();
    return logicalPixelAt({screenW, screenH, l.scale, l.offsetX, l.offsetY}, displayX, displayY);
}

std::optional<LogicalPoint> Window::mouseLogical() const {
    if (!al_is_mouse_installed()) {
        return std::nullopt;
    }
    // A copy of state the library keeps from the pointer's events: no round trip per frame.
    ALLEGRO_MOUSE_STATE state{};
    al_get_mouse_state(&state);
    if (display == nullptr || state.display != display) {
        return std::nullopt;
    }
    return toLogical(state.x, state.y);
}

void Window::present() {
    al_set_target_backbuffer(display);
    const FullscreenLayout l = imageLayout();
    const float x = l.offsetX;
    const float y = l.offsetY;
    const float scaledW = l.scaledW;
    const float scaledH = l.scaledH;
    const float w = static_cast<float>(screenW);
    const float h = static_cast<float>(screenH);
    // After a flip the back buffer's content is undefined (GLX; Direct3D's discard swap
    // effect): wherever the image does not cover it, the bars are made black on every frame.
    // The first frame is blended onto black (below).
    if (!presented || !coversArea(l)) {
        al_clear_to_color(al_map_rgb(0, 0, 0));
    }
    int op = 0;
    int src = 0;
    int dst = 0;
    al_get_blender(&op, &src, &dst);
    if (!presented) {
        // The first frame is copied with the library's default blending onto black: the software
        // rasteriser has already built its code for that (text drawn into the buffer uses it),
        // and the pixels are those of a plain copy. Building the code for the copies below (a
        // large part of a first frame) is left to the second frame.
        presented = true;
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
        al_draw_scaled_bitmap(buffer, 0.0f, 0.0f, w, h, x, y, scaledW, scaledH, 0);
    } else if (!blitToBackbuffer(display, buffer, x, y, scaledW, scaledH)) {
        // A framebuffer blit copies the same pixels for less than the textured quad the library
        // draws: Mesa's software rasteriser spends about an eighth less of a frame on it at zoom
        // 4. Where there is none, the buffer replaces the back buffer's content (undefined after
        // a flip in any case): copied without blending, which the software rasteriser does at far
        // less cost.
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
        al_draw_scaled_bitmap(buffer, 0.0f, 0.0f, w, h, x, y, scaledW, scaledH, 0);
    }
    al_set_blender(op, src, dst);
    al_flip_display();
}

}  // namespace tolvar
