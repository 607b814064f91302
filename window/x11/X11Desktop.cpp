#include "window/x11/X11Desktop.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <allegro5/allegro_x.h>

#include <cstring>

#include "window/x11/XConnectionLost.h"
#include "window/x11/XErrorTrap.h"

namespace tolvar {

std::unique_ptr<Desktop> makeDesktop() { return std::make_unique<X11Desktop>(); }

// Windows come and go under us (a frame destroyed as the window manager unmaps it): a request
// about one that is gone fails with BadWindow, which Xlib's default handler, or a game's,
// answers by ending the process. Each request that may fail is trapped as it is made
// (trapXErrors), so none is left to come back later to whatever handler is in place then; the
// next notice corrects the state.
struct X11Desktop::Connection {
    explicit Connection(Display* d) : display(d) {}
    ~Connection() { XCloseDisplay(display); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&&) = delete;
    Connection& operator=(Connection&&) = delete;

    Display* display;
};

// Before the library opens its connections: a break on any of them ends the process cleanly.
X11Desktop::X11Desktop() { endWhenXConnectionLost(); }
X11Desktop::~X11Desktop() = default;

bool X11Desktop::open() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        return false;
    }
    connection = std::make_unique<Connection>(d);
    endWhenXConnectionLost(d);
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XRRQueryExtension(d, &randrEventBase, &errorBase) || !XRRQueryVersion(d, &major, &minor) ||
        major < 1 || (major == 1 && minor < 5)) {
        connection.reset();
        return false;
    }
    root = DefaultRootWindow(d);
    trapXErrors(d, [d, this] {
        XRRSelectInput(
            d, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    });
    readMonitors();
    return true;
}

namespace {

// The refresh rate of the mode an output shows, 0 where it shows none.
double refreshHz(Display* display, XRRScreenResources* resources, RROutput output) {
    XRROutputInfo* outputInfo = nullptr;
    XRRCrtcInfo* crtcInfo = nullptr;
    // The output or its CRTC may be going away as the notice is read.
    trapXErrors(display, [&] {
        outputInfo = XRRGetOutputInfo(display, resources, output);
        if (outputInfo && outputInfo->crtc != 0) {
            crtcInfo = XRRGetCrtcInfo(display, resources, outputInfo->crtc);
        }
    });
    double hz = 0.0;
    for (int i = 0; crtcInfo && i < resources->nmode; ++i) {
        const XRRModeInfo& mode = resources->modes[i];
        if (mode.id == crtcInfo->mode) {
            hz = modeRefreshHz(mode.dotClock, mode.hTotal, mode.vTotal,
                               (mode.modeFlags & RR_Interlace) != 0,
                               (mode.modeFlags & RR_DoubleScan) != 0);
        }
    }
    if (crtcInfo) {
        XRRFreeCrtcInfo(crtcInfo);
    }
    if (outputInfo) {
        XRRFreeOutputInfo(outputInfo);
    }
    return hz;
}

}  // namespace

void X11Desktop::readMonitors() {
    Display* display = connection->display;
    int n = 0;
    XRRMonitorInfo* found = nullptr;
    XRRScreenResources* resources = nullptr;
    // Read on a change notice only; the outputs may be changing again meanwhile.
    trapXErrors(display, [&] {
        found = XRRGetMonitors(display, root, True, &n);
        resources = XRRGetScreenResourcesCurrent(display, root);
    });
    current.clear();
    for (int i = 0; i < n; ++i) {
        const XRRMonitorInfo& m = found[i];
        DesktopMonitor monitor;
        monitor.id = m.name;
        monitor.rect.x1 = m.x;
        monitor.rect.y1 = m.y;
        monitor.rect.x2 = m.x + m.width;
        monitor.rect.y2 = m.y + m.height;
        if (resources && m.noutput > 0) {
            monitor.refreshHz = refreshHz(display, resources, m.outputs[0]);
        }
        current.push_back(monitor);
    }
    if (resources) {
        XRRFreeScreenResources(resources);
    }
    if (found) {
        XRRFreeMonitors(found);
    }
}

void X11Desktop::track(ALLEGRO_DISPLAY* gameDisplay) {
    // The library's drawing connection, current with the new display's context; its event
    // connection it keeps to itself.
    if (Display* drawing = glXGetCurrentDisplay()) {
        endWhenXConnectionLost(drawing);
    }
    if (!connection) {
        return;
    }
    Display* display = connection->display;
    window = al_get_x_window_id(gameDisplay);
    trapXErrors(display, [this, display] { XSelectInput(display, window, StructureNotifyMask); });
    readWindowPlace();
}

void X11Desktop::readWindowPlace() {
    // Read on a notice only (the window was mapped, moved or reparented); the frames asked
    // about may be gone by the time the server reads the request.
    trapXErrors(connection->display, [this] { askWindowPlace(); });
}

void X11Desktop::askWindowPlace() {
    Display* display = connection->display;
    // The window manager moves its frame, not our window: the frame (the ancestor just below the
    // root) is where moves are reported. It changes when the window is reparented.
    ::Window top = window;
    for (;;) {
        ::Window rootReturn = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, top, &rootReturn, &parent, &children, &count)) {
            break;
        }
        if (children) {
            XFree(children);
        }
        if (parent == 0 || parent == rootReturn) {
            break;
        }
        top = parent;
    }
    if (top != topLevel) {
        if (topLevel != 0 && topLevel != window) {
            XSelectInput(display, topLevel, NoEventMask);
        }
        if (top != window) {
            XSelectInput(display, top, StructureNotifyMask);
        }
        topLevel = top;
    }
    ::Window child = 0;
    int rx = 0;
    int ry = 0;
    if (XTranslateCoordinates(display, window, root, 0, 0, &rx, &ry, &child)) {
        x = rx;
        y = ry;
        positionKnown = true;
    }
}

X11Desktop::Changes X11Desktop::poll() {
    leaving = false;  // the steps of the switch back were all carried out in the last pass
    Changes changes;
    if (!connection) {
        return changes;
    }
    Display* display = connection->display;
    // QueuedAfterReading reads what has arrived without flushing or waiting for a reply.
    while (XEventsQueued(display, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == randrEventBase + RRScreenChangeNotify ||
            event.type == randrEventBase + RRNotify) {
            XRRUpdateConfiguration(&event);
            changes.monitors = true;
        } else if (event.type == ConfigureNotify && event.xconfigure.window == window) {
            seenW = event.xconfigure.width;
            seenH = event.xconfigure.height;
            keepRestoring();
            changes.window = true;
        } else if (event.type == ConfigureNotify || event.type == ReparentNotify ||
                   event.type == MapNotify || event.type == UnmapNotify ||
                   event.type == DestroyNotify || event.type == GravityNotify) {
            changes.window = true;
        }
    }
    if (changes.monitors) {
        readMonitors();
    }
    if (changes.window && window != 0) {
        readWindowPlace();
    }
    return changes;
}

bool X11Desktop::windowPosition(int& outX, int& outY) const {
    if (!positionKnown) {
        return false;
    }
    outX = x;
    outY = y;
    return true;
}

void X11Desktop::destroyDisplay(ALLEGRO_DISPLAY* display) {
    // Allegro 5.2.8 to 5.2.11.3 (src/x/xdisplay.c, xdpy_destroy_display) bind the display's
    // GL context again to turn its bitmaps into memory bitmaps, then destroy the window on
    // their event connection and leave the context bound on their drawing connection until
    // the library's exit. Unbound there, Mesa's software renderer puts its last image into the
    // window that is gone; without shared memory (ssh -X, a server run by another user) that
    // is an XPutImage, whose BadDrawable reaches Xlib's default handler, or a game's, which
    // may end the process. So: unbind it here, the drawing connection (the one the context is
    // current on) trapped until the error has come back.
    al_set_target_backbuffer(display);
    Display* drawing = glXGetCurrentDisplay();
    if (!drawing) {
        al_destroy_display(display);
        return;
    }
    trapXErrors(drawing, [display, drawing] {
        al_destroy_display(display);
        if (glXGetCurrentContext()) {
            glXMakeCurrent(drawing, None, nullptr);
        }
    });
}

namespace {

// The benchmark's build of the program before this workaround (bench/CMakeLists.txt), to time
// the library's switch in the same run; the product never defines it.
#ifdef TOLVAR_BENCH_LIBRARY_SWITCH
constexpr bool kLibrarySwitch = true;
#else
constexpr bool kLibrarySwitch = false;
#endif

// The window's size hints as the library sets them: a fixed size, or none (0 x 0 gives a
// window manager a free hand, which full-screen needs).
void setFixedSize(Display* display, ::Window window, int w, int h) {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) {
        return;
    }
    hints->flags = PMinSize | PMaxSize;
    if (w > 0 && h > 0) {
        hints->flags |= PBaseSize;
        hints->min_width = hints->max_width = hints->base_width = w;
        hints->min_height = hints->max_height = hints->base_height = h;
    } else {
        hints->max_width = hints->max_height = 32768;
    }
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
}

// The frame's extents (left, top) as the window manager last gave them; false without any.
bool frameExtents(Display* display, ::Window window, long& left, long& top) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    const bool ok = XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type,
                                       &format, &count, &after, &data) == Success &&
                    type == XA_CARDINAL && format == 32 && count == 4 && data;
    if (ok) {
        const auto* values = reinterpret_cast<const long*>(data);  // Xlib gives format 32 as long
        left = values[0];
        top = values[2];
    }
    if (data) {
        XFree(data);
    }
    return ok;
}

}  // namespace

// Allegro 5.2.8 (Debian 12's, which build-system runs the suite on) to 5.2.11.3 (bundled) wait
// in every switch of ALLEGRO_FULLSCREEN_WINDOW for the window manager's resize and then 0.2 s
// more (src/x/xdisplay.c, _al_display_xglx_await_resize with delay_hack), and so does the
// resize after the switch back, up to a second per attempt: the picture stood still for 200 to
// 300 ms each time. So the switch is asked here as the library asks it (the window's size
// hints, _NET_WM_STATE_FULLSCREEN to the root window, the compositor bypass) and nothing waits:
// the window manager's resize comes as ALLEGRO_EVENT_DISPLAY_RESIZE, which the window
// acknowledges. The library's ALLEGRO_FULLSCREEN_WINDOW flag stays clear; the shell reads the
// mode from its Placement, never from that flag. The e2e case fullscreen's
// alt_enter_within_three_frames shows the wait.
void X11Desktop::setFullscreenWindow(ALLEGRO_DISPLAY* gameDisplay, bool on) {
    if (kLibrarySwitch || !connection || window == 0) {
        Desktop::setFullscreenWindow(gameDisplay, on);
        return;
    }
    Display* display = connection->display;
    trapXErrors(display, [&] {
        if (on) {
            leaving = false;
            restoreTries = 0;
            frameLeft = 0;
            frameTop = 0;
            frameExtents(display, window, frameLeft, frameTop);
            setFixedSize(display, window, 0, 0);
        }
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.send_event = True;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
        event.xclient.data.l[1] =
            static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
        event.xclient.data.l[3] = 1;  // a normal application
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        // The library's default: the compositor bypassed while full-screen only.
        const char* bypass =
            al_get_config_value(al_get_system_config(), "x11", "bypass_compositor");
        long value = on ? 1 : 0;
        if (bypass && std::strcmp(bypass, "always") == 0) {
            value = 1;
        } else if (bypass && std::strcmp(bypass, "never") == 0) {
            value = 0;
        }
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_BYPASS_COMPOSITOR", False),
                        XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value),
                        1);
    });
    leaving = !on;
    fullscreen = on;
}

void X11Desktop::resizeDisplay(ALLEGRO_DISPLAY* gameDisplay, int w, int h) {
    if (fullscreen) {
        return;  // as the library refuses it with its flag set; the zoom shows once windowed
    }
    if (!leaving) {
        Desktop::resizeDisplay(gameDisplay, w, h);
        return;
    }
    Display* display = connection->display;
    trapXErrors(display, [&] {
        setFixedSize(display, window, w, h);
        XResizeWindow(display, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
    });
    restoreW = w;
    restoreH = h;
    fullW = seenW;
    fullH = seenH;
    restoreTries = 2;
    restoreUntil = al_get_time() + 1.0;
}

void X11Desktop::keepRestoring() {
    if (restoreTries <= 0 || al_get_time() > restoreUntil) {
        restoreTries = 0;
        return;
    }
    // Still full-screen, or the size asked: nothing to do yet. A tiling window manager
    // refuses both tries, and the tile stays.
    if ((seenW == fullW && seenH == fullH) || (seenW == restoreW && seenH == restoreH)) {
        return;
    }
    --restoreTries;
    Display* display = connection->display;
    trapXErrors(display, [&] {
        XResizeWindow(display, window, static_cast<unsigned>(restoreW),
                      static_cast<unsigned>(restoreH));
    });
}

void X11Desktop::moveDisplay(ALLEGRO_DISPLAY* gameDisplay, int toX, int toY) {
    if (!leaving) {
        Desktop::moveDisplay(gameDisplay, toX, toY);
        return;
    }
    // The request places the frame (north-west gravity); the library would take the frame's
    // extents of the full-screen window, which has none.
    Display* display = connection->display;
    trapXErrors(display, [&] {
        XMoveWindow(display, window, toX - static_cast<int>(frameLeft),
                    toY - static_cast<int>(frameTop));
    });
}

}  // namespace tolvar
