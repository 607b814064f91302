#include "window/x11/XErrorTrap.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace tolvar {

namespace {

// The connections of the living traps, one entry per trap, and the handlers ours stands in
// front of. Xlib keeps one handler per process, so this state is per process too.
std::mutex trapsMutex;
std::vector<Display*> quiet;
XErrorHandler previous = nullptr;  // in place when ours was last installed
XErrorHandler first = nullptr;     // in place when ours was first installed
bool installed = false;
// Set while ours hands an error on: a handler installed after ours that hands errors on to
// ours (its predecessor then) and was put behind ours again calls back into ours here.
thread_local bool forwarding = false;

int onXError(Display* d, XErrorEvent* e) {
    XErrorHandler next = nullptr;
    {
        const std::lock_guard<std::mutex> lock(trapsMutex);
        if (std::find(quiet.begin(), quiet.end(), d) != quiet.end()) {
            return 0;
        }
        next = forwarding ? first : previous;
    }
    if (!next) {
        return 0;
    }
    const bool outer = !forwarding;
    forwarding = true;
    const int result = next(d, e);
    forwarding = !outer;
    return result;
}

}  // namespace

XErrorTrap::XErrorTrap(Display* display_) : display(display_) {
    bool install = false;
    {
        const std::lock_guard<std::mutex> lock(trapsMutex);
        quiet.push_back(display);
        install = !installed;
        installed = true;
    }
    if (install) {
        // Xlib calls the handler without our lock held, so it is installed outside it.
        const XErrorHandler before = XSetErrorHandler(onXError);
        const std::lock_guard<std::mutex> lock(trapsMutex);
        if (before != onXError) {
            previous = before;
            if (!first) {
                first = before;
            }
        }
    }
}

XErrorTrap::~XErrorTrap() {
    bool uninstall = false;
    XErrorHandler before = nullptr;
    {
        const std::lock_guard<std::mutex> lock(trapsMutex);
        quiet.erase(std::find(quiet.begin(), quiet.end(), display));
        uninstall = quiet.empty();
        before = previous;
        if (uninstall) {
            installed = false;
        }
    }
    if (uninstall) {
        const XErrorHandler current = XSetErrorHandler(before);
        if (current != onXError) {
            // A handler installed after ours stays in front (the next trap goes before it).
            XSetErrorHandler(current);
        }
    }
}

}  // namespace tolvar
