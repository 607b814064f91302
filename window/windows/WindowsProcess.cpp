#include <windows.h>

#include "window/Process.h"

namespace tolvar {

namespace {

// Called on a thread of its own. Ctrl+C and Ctrl+Break: the loop ends the game at its next
// pass. Close, logoff and shutdown end the process once this returns, so it returns only
// when the system's time is up: main ends the process first, the normal shutdown done.
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            requestEnd();
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            requestEnd();
            Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

// A program that opened a window gets no logoff or shutdown event here (Windows sends its
// windows WM_QUERYENDSESSION instead): these are the console's, where it has one.
void preparePlatformProcess() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

}  // namespace tolvar
