#include "window/x11/XErrorTrap.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace tolvar {

namespace {

// The connections of the living traps, one entry per trap, and the handler ours stands in
// front of. Xlib keeps one handler per process, so this state is per process too.
std::mutex trapsMutex;
std::vector<Display*> quiet;
XErrorHandler previous = nullptr;
bool installed = false;

int onXError(Display* d, XErrorEvent* e) {
    XErrorHandler next = nullptr;
    {
        const std::lock_guard<std::mutex> lock(trapsMutex);
        if (std::find(quiet.begin(), quiet.end(), d) != quiet.end()) {
            return 0;
        }
        next = previous;
    }
    return next ? next(d, e) : 0;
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
        previous = before;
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
    }
    if (uninstall) {
        const XErrorHandler current = XSetErrorHandler(before);
        if (current != onXError) {
            // A handler installed after ours stays, and ours stays behind it (it may hand
            // errors on to ours): putting ours in front again later could make the two call
            // each other.
            XSetErrorHandler(current);
            return;
        }
        const std::lock_guard<std::mutex> lock(trapsMutex);
        installed = false;
    }
}

}  // namespace tolvar
