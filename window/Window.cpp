#include <tolvar/app/Log.h>
#include <tolvar/window/Window.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "window/BufferBlit.h"
#include "window/Desktop.h"
#include "window/DisplayLoss.h"
#include "window/FramePacer.h"
#include "window/FrameWait.h"
#include "window/KeyLatches.h"
#include "window/Monitors.h"
#include "window/Placement.h"
#include "window/Process.h"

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

// The library's joysticks as they are now, with the state each reads at this moment.
std::vector<Gamepad::Plugged> libraryGamepads() {
    std::vector<Gamepad::Plugged> pads;
    for (int i = 0; i < al_get_num_joysticks(); ++i) {
        ALLEGRO_JOYSTICK* joystick = al_get_joystick(i);
        if (joystick == nullptr || !al_get_joystick_active(joystick)) {
            continue;
        }
        Gamepad::Plugged pad;
        pad.id = joystick;
        const char* name = al_get_joystick_name(joystick);
        pad.name = name ? name : "";
        pad.buttons = al_get_joystick_num_buttons(joystick);
        for (int s = 0; s < al_get_joystick_num_sticks(joystick); ++s) {
            pad.axes.push_back(al_get_joystick_num_axes(joystick, s));
        }
        al_get_joystick_state(joystick, &pad.now);
        pads.push_back(std::move(pad));
    }
    return pads;
}

std::vector<double> ratesOf(const std::vector<DesktopMonitor>& monitors) {
    std::vector<double> rates(monitors.size());
    std::transform(monitors.begin(), monitors.end(), rates.begin(),
                   [](const DesktopMonitor& m) { return m.refreshHz; });
    return rates;
}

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
               int monitor_, int frameRate_)
    : title(std::move(title_)),
      screenW(screenW_),
      screenH(screenH_),
      monitor(monitor_),
      startFullscreen(fullscreen_),
      keys(std::make_unique<KeyLatches>()),
      desktop(makeDesktop()),
      placement(std::make_unique<Placement>(screenW_, screenH_, zoom_,
                                            desktop->keepsGrownWindowsOnMonitor())),
      frameRate(frameRate_),
      pacer(std::make_unique<FramePacer>(frameRate_)),
      frameWait(makeFrameWait()) {
    log("+ Window ! \n");
    init();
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

void Window::setIcons(std::vector<ALLEGRO_BITMAP*>& bitmaps) {
    if (display && !bitmaps.empty()) {
        desktop->setIcons(display, bitmaps);
    }
}

int Window::init() {
    // The library is set up by the window's owner (Library), before the window.
    if (!al_is_system_installed()) {
        log("failed to create display: the library is not set up!\n");
        return -1;
    }
    desktop->beforeDisplays();

    // With XRandR the library asserts (and aborts) when asked for an adapter that does not exist.
    const int adapters = al_get_num_video_adapters();
    const int adapter = usableAdapter(monitor, adapters);
    if (adapter != monitor) {
        log("monitor " + std::to_string(monitor) + " does not exist (" + std::to_string(adapters) +
            " found), using monitor " + std::to_string(adapter) + "\n");
        monitor = adapter;
    }
    const std::vector<MonitorRect> atStart = libraryMonitors();
    std::vector<MonitorRect> monitors = atStart;  // no RandR 1.5: the library's list is the best
    if (desktop->open()) {
        monitorOrder = adapterOrder(atStart, desktop->monitors());
        const std::vector<DesktopMonitor> numbered =
            numberedMonitors(monitorOrder, desktop->monitors());
        monitors = rectsOf(numbered);
        monitorRates = ratesOf(numbered);
    }

    const int createdOn = displayAdapter(al_get_allegro_version(), monitor);
    al_set_new_display_adapter(createdOn);

    // On X11 the adapter alone does not place the window: the window manager would put it
    // wherever it likes. The library takes the position relative to the adapter's corner
    // there, and in desktop coordinates on Windows.
    const int displayW = placement->zoom() * screenW;
    const int displayH = placement->zoom() * screenH;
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
    // Direct3D presents at once unless asked (1); OpenGL sets the swap interval either way (1
    // or, unpaced, 2 for none). A suggestion only: whether the driver keeps to it is measured.
    al_set_new_display_option(ALLEGRO_VSYNC, frameRate == 0 ? 2 : 1, ALLEGRO_SUGGEST);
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

    buffer = createRedrawnBitmap(screenW, screenH);
    if (!buffer) {
        log("failed to create buffer!\n");
        return -1;
    }

    watchDisplayLoss();
    al_set_window_title(display, title.c_str());
    desktop->track(display);

    // The close button and resizes from the display's events. The keyboard is polled for the
    // bindings; its events fill in presses a snapshot missed (KeyLatches::replay) and, with the
    // mouse's and the joysticks', make the game's input of each pass.
    events = al_create_event_queue();
    if (events) {
        al_register_event_source(events, al_get_display_event_source(display));
        if (al_is_keyboard_installed()) {
            al_register_event_source(events, al_get_keyboard_event_source());
        }
        if (al_is_mouse_installed()) {
            al_register_event_source(events, al_get_mouse_event_source());
        }
        if (al_is_joystick_installed()) {
            al_register_event_source(events, al_get_joystick_event_source());
            followGamepads();  // the pads plugged in before the start
        }
    }

    desktop->takeImposedSize(display);
    int x = 0;
    int y = 0;
    windowPosition(x, y);
    placement->start(monitors, x, y);

    // Starting full-screen runs the real switch once, before the first frame.
    if (startFullscreen) {
        toggleFullscreen();
    }
    return 0;
}

ALLEGRO_BITMAP* createRedrawnBitmap(int w, int h) {
    const int flags = al_get_new_bitmap_flags();
    al_set_new_bitmap_flags((flags & ~ALLEGRO_MEMORY_BITMAP) | ALLEGRO_VIDEO_BITMAP |
                            ALLEGRO_NO_PRESERVE_TEXTURE);
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(w, h);
    al_set_new_bitmap_flags(flags);
    // A bitmap the GPU cannot hold silently becomes a memory bitmap, drawn in software.
    if (bitmap && (al_get_bitmap_flags(bitmap) & ALLEGRO_MEMORY_BITMAP)) {
        al_destroy_bitmap(bitmap);
        bitmap = nullptr;
    }
    return bitmap;
}

void Window::pollEvents() {
    const Desktop::Changes changed = desktop->poll();
    DesktopReport report;
    if (changed.monitors) {
        rememberMonitors(monitorOrder, desktop->monitors());
        const std::vector<DesktopMonitor> numbered =
            numberedMonitors(monitorOrder, desktop->monitors());
        report.monitors = rectsOf(numbered);
        monitorRates = ratesOf(numbered);
    }
    if (changed.window) {
        WindowPosition at;
        windowPosition(at.x, at.y);
        report.windowAt = at;
    }
    report.w = al_get_display_width(display);
    report.h = al_get_display_height(display);
    report.now = al_get_time();
    carryOut(placement->desktopChanged(report));

    passInput.beginPass();
    readDisplayEvents();
    if (!lost) {
        const std::string why = displayLossReason();
        if (!why.empty()) {
            log(why + "\n");
            lost = true;
        }
    }
    // The system's request to end (a signal, the console's close) as the close button.
    closeAsked = closeAsked || endRequested();
    if (display != nullptr && al_is_keyboard_installed()) {
        // The keys as the bindings will read them this pass: what the game's down() answers,
        // and left Alt for the next pass's filtering of the bindings. The library's state is
        // only read: its event thread writes it as the focus changes.
        ALLEGRO_KEYBOARD_STATE snapshot{};
        al_get_keyboard_state(&snapshot);
        passInput.keysHeld(keys->focus.view(keysDown(snapshot), snapshot.display == display));
    }

    carryOut(placement->tick(al_get_display_width(display), al_get_display_height(display),
                             al_get_time()));
}

void Window::readDisplayEvents() {
    ALLEGRO_EVENT event;
    while (events && al_get_next_event(events, &event)) {
        if (event.type == ALLEGRO_EVENT_KEY_DOWN || event.type == ALLEGRO_EVENT_KEY_UP) {
            // Keys and focus come through this one queue, in the order they happened.
            if (keys->focus.keyEvent(event.keyboard.keycode,
                                     (event.keyboard.modifiers & ALLEGRO_KEYMOD_ALT) != 0)) {
                queueKey(*keys, event.keyboard.keycode, event.type == ALLEGRO_EVENT_KEY_DOWN);
                passInput.event(event);
            }
        } else if (event.type == ALLEGRO_EVENT_KEY_CHAR) {
            if (keys->focus.focused()) {
                passInput.event(event);
            }
        } else if (event.type == ALLEGRO_EVENT_JOYSTICK_CONFIGURATION) {
            followGamepads();
        } else if ((event.type >= ALLEGRO_EVENT_JOYSTICK_AXIS &&
                    event.type <= ALLEGRO_EVENT_JOYSTICK_BUTTON_UP) ||
                   (event.type >= ALLEGRO_EVENT_MOUSE_AXES &&
                    event.type <= ALLEGRO_EVENT_MOUSE_BUTTON_UP)) {
            passInput.event(event);
        } else if (event.type == ALLEGRO_EVENT_DISPLAY_SWITCH_IN) {
            keys->focus.switchIn();
        } else if (event.type == ALLEGRO_EVENT_DISPLAY_SWITCH_OUT) {
            keys->focus.switchOut();
        } else if (event.type == ALLEGRO_EVENT_DISPLAY_CLOSE) {
            closeAsked = true;
        } else if (event.type == ALLEGRO_EVENT_DISPLAY_RESIZE) {
            // The window manager resized the window (a monitor's mode changed under a
            // full-screen window): the library keeps the old size, and draws at the old origin,
            // until told.
            al_acknowledge_resize(display);
            placement->displayResized();
            pacer->displayChanged();
        }
    }
}

void Window::followGamepads() {
    al_reconfigure_joysticks();
    for (const GamepadChange& change : passInput.gamepadsNow(libraryGamepads())) {
        log("gamepad " + std::to_string(change.pad) +
            (change.connected ? " connected: " : " disconnected: ") + change.name + "\n");
    }
}

void Window::windowPosition(int& x, int& y) const {
    x = 0;
    y = 0;
    if (!desktop->windowPosition(x, y)) {
        al_get_window_position(display, &x, &y);
    }
}

int Window::currentMonitor() const {
    int x = 0;
    int y = 0;
    windowPosition(x, y);
    return monitorAt(placement->monitors(), x, y);
}

int Window::getZoom() const { return placement->zoom(); }
int Window::getMonitor() const { return placement->monitor(); }
bool Window::isFullscreen() const { return placement->fullscreen(); }

void Window::carryOut(const std::vector<PlaceStep>& steps) {
    if (!steps.empty()) {
        pacer->displayChanged();
    }
    for (const PlaceStep& step : steps) {
        switch (step.kind) {
            case PlaceStep::Kind::Fullscreen:
                desktop->setFullscreenWindow(display, true);
                break;
            case PlaceStep::Kind::Windowed:
                desktop->setFullscreenWindow(display, false);
                break;
            case PlaceStep::Kind::Resize:
                desktop->resizeDisplay(display, step.w, step.h);
                break;
            case PlaceStep::Kind::Move:
                desktop->moveDisplay(display, step.x, step.y);
                break;
            case PlaceStep::Kind::Cover:
                desktop->coverMonitor(display, step.monitor);
                break;
            case PlaceStep::Kind::StopCovering:
                desktop->stopCovering();
                break;
        }
    }
}

FullscreenLayout Window::imageLayout() const {
    // From the size the library has acknowledged, not from the monitor: a window manager may
    // give the window a size of its own (a tiling one always does), and full-screen is the
    // monitor's size only once the window manager has made it so.
    return fittedLayout(al_get_display_width(display), al_get_display_height(display), screenW,
                        screenH, placement->fullscreen() ? 0 : placement->zoom());
}

void Window::handleKeys() {
    const auto apply = [this](const KeyActions& actions) {
        if (actions.toggleFullscreen) {
            toggleFullscreen();
        }
        for (int i = 0; i < actions.zoomCount; ++i) {
            setZoom(actions.zooms[static_cast<std::size_t>(i)]);
        }
    };
    // The events first, then the keys as the pass's snapshot shows them (the window's view of
    // it), which are the truth where they disagree.
    for (const KeyActions& actions : keys->replay(keys->focus.ours())) {
        apply(actions);
    }
    const Input& held = passInput;
    apply(keys->update(held.down(ALLEGRO_KEY_ALT), held.down(ALLEGRO_KEY_ENTER),
                       {held.down(ALLEGRO_KEY_1), held.down(ALLEGRO_KEY_2),
                        held.down(ALLEGRO_KEY_3), held.down(ALLEGRO_KEY_4)}));
}

void Window::freshCorner() {
    int x = 0;
    int y = 0;
    if (!desktop->windowPositionNow(x, y)) {
        al_get_window_position(display, &x, &y);
    }
    placement->windowAt(x, y);
}

void Window::toggleFullscreen() {
    freshCorner();
    carryOut(placement->toggle(al_get_display_width(display), al_get_display_height(display)));
}

void Window::setZoom(int k) {
    if (!sideWithin(screenW * k, screenH * k, maxSide)) {
        logTooLarge(screenW * k, screenH * k, maxSide);
        return;  // the zoom stays as it was
    }
    freshCorner();
    carryOut(placement->zoomTo(k));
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
    // After a flip the back buffer's content is undefined (GLX; Direct3D's discard swap
    // effect; WebGL): the bars are made black on every frame where the image does not cover it.
    if (!coversArea(l)) {
        al_clear_to_color(al_map_rgb(0, 0, 0));
    }
    // The buffer replaces what lies under the image, copied without blending. Where OpenGL has
    // a framebuffer blit (X11, Windows' OpenGL driver) that copy costs Mesa's software
    // rasteriser 0.86-0.88 of the textured quad's CPU time (docs/platforms.md); not in the
    // first frame, where building the blit's code would delay the first picture.
    if (!presented ||
        !blitToBackbuffer(display, buffer, l.offsetX, l.offsetY, l.scaledW, l.scaledH)) {
        int op = 0;
        int src = 0;
        int dst = 0;
        al_get_blender(&op, &src, &dst);
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
        al_draw_scaled_bitmap(buffer, 0.0f, 0.0f, static_cast<float>(screenW),
                              static_cast<float>(screenH), l.offsetX, l.offsetY, l.scaledW,
                              l.scaledH, 0);
        al_set_blender(op, src, dst);
    }
    presented = true;
    releaseBufferTexture();

    followRefresh();
    frameWait->until(pacer->flipAt(frameWait->now()));
    al_flip_display();
    frameWait->shown();
    pacer->flipped(frameWait->now());
    const std::string news = pacer->news();
    if (!news.empty()) {
        log(news + "\n");
    }
}

void Window::followRefresh() {
    const int current = currentMonitor();
    double hz = current >= 0 && static_cast<std::size_t>(current) < monitorRates.size()
                    ? monitorRates[static_cast<std::size_t>(current)]
                    : 0.0;
    if (hz <= 0.0) {
        hz = al_get_display_refresh_rate(display);  // a full-screen mode's, where set
    }
    pacer->follow(current, hz);
}

}  // namespace tolvar
