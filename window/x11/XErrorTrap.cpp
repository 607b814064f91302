#include "window/x11/XErrorTrap.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace tolvar {

namespace {

struct Trap {
    Display* display;
    XErrorHandler previous;  // in place when this call installed ours
    int firstError;
};

// Xlib keeps one handler per process, and calls it on whichever thread reads the error (the
// library's event thread reads its own connection), so the calls under way are shared.
std::mutex trapsMutex;
std::vector<Trap*> traps;  // innermost last
// What was in place before the last outermost call: an error that another thread read while
// that call was putting it back reaches ours a moment too late and goes there instead.
XErrorHandler lastPrevious = nullptr;

int onXError(Display* display, XErrorEvent* event);

// The innermost call trapping `display`'s errors, or null.
Trap* trapping(const std::vector<Trap*>& living, const Display* display) {
    const auto it = std::find_if(living.rbegin(), living.rend(),
                                 [display](const Trap* t) { return t->display == display; });
    return it == living.rend() ? nullptr : *it;
}

// Where an error no call traps goes: the handler in place before the calls, the innermost one
// that is not ours (a nested call found ours in place).
XErrorHandler passOnTo(const std::vector<Trap*>& living, XErrorHandler fallback) {
    const auto it = std::find_if(living.rbegin(), living.rend(),
                                 [](const Trap* t) { return t->previous != onXError; });
    return it == living.rend() ? fallback : (*it)->previous;
}

int onXError(Display* display, XErrorEvent* event) {
    XErrorHandler next = nullptr;
    {
        const std::lock_guard<std::mutex> lock(trapsMutex);
        if (Trap* trap = trapping(traps, display)) {
            if (trap->firstError == Success) {
                trap->firstError = event->error_code;
            }
            return 0;
        }
        next = passOnTo(traps, lastPrevious);
    }
    // Without our lock: the next handler may make requests, or end the process.
    return next && next != onXError ? next(display, event) : 0;
}

// Ours in place, and the call known to it, for as long as it lives. The handler is swapped
// under our lock so that an error read on another thread meanwhile finds both.
class Installed {
  public:
    explicit Installed(Trap& trap_) : trap(trap_) {
        const std::lock_guard<std::mutex> lock(trapsMutex);
        trap.previous = XSetErrorHandler(onXError);
        traps.push_back(&trap);
    }
    ~Installed() {
        const std::lock_guard<std::mutex> lock(trapsMutex);
        XSetErrorHandler(trap.previous);
        traps.pop_back();
        if (trap.previous != onXError) {
            lastPrevious = trap.previous;
        }
    }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
    Installed(Installed&&) = delete;
    Installed& operator=(Installed&&) = delete;

  private:
    Trap& trap;
};

}  // namespace

int trapXErrors(Display* display, const std::function<void()>& requests) {
    Trap trap{display, nullptr, Success};
    {
        const Installed installed(trap);
        requests();
        XSync(display, False);
    }
    return trap.firstError;
}

}  // namespace tolvar
