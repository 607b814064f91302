#include "window/x11/XConnectionLost.h"

#include <unistd.h>

#include <atomic>

#include "app/LogWrite.h"

namespace tolvar {

namespace {

std::atomic<bool> ending{false};

// Why the process ends here and now, rather than letting the loop end the game: by the time
// Xlib reports the break, the thread that found it holds the connection's user lock for good
// (_XIOError takes it and never gives it back), and it may be the library's event thread,
// holding the library's own lock too, while the main thread waits on one of them or inside
// GLX on a connection that is also gone. A shutdown would call into those connections from
// the main thread and wait for ever, and exit() would run the library's exit handlers into
// the same locks (the hang, or the crash, of Xlib's default handler). Nothing the game holds
// outlives the process but its log, which is written as it goes: one last line and _exit.
[[noreturn]] void endNow() {
    if (ending.exchange(true)) {
        // Another connection or thread broke too, and its call ends the process.
        for (;;) {
            pause();
        }
    }
    logBeforeEnd("the X server connection was lost\n");
    _exit(1);
}

int onIOError(Display* /*display*/) { endNow(); }

#ifdef TOLVAR_HAVE_X_IO_ERROR_EXIT_HANDLER
void onIOErrorExit(Display* /*display*/, void* /*data*/) { endNow(); }
#endif

}  // namespace

void endWhenXConnectionLost() { XSetIOErrorHandler(onIOError); }

void endWhenXConnectionLost(Display* display) {
#ifdef TOLVAR_HAVE_X_IO_ERROR_EXIT_HANDLER
    XSetIOErrorExitHandler(display, onIOErrorExit, nullptr);
#else
    static_cast<void>(display);
#endif
}

}  // namespace tolvar
