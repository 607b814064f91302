#include "window/x11/X11Desktop.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <allegro5/allegro_x.h>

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

}  // namespace tolvar
