#include "window/windows/WindowsProcess.h"

#include <windows.h>

#include <atomic>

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

// Logoff and shutdown for a program with windows: WM_QUERYENDSESSION and then WM_ENDSESSION
// go to every top-level window of the process, and once each has returned from WM_ENDSESSION
// the process may be ended at any moment (wineboot --end-session terminates it then). The
// game's window is the library's, whose procedure leaves both to DefWindowProc, on a thread
// the display's end needs. So this window, hidden and on a thread of its own, asks for the end
// and never returns from WM_ENDSESSION: main ends the process first, the normal shutdown done.
// A session whose end was refused (wParam FALSE) goes on.
LRESULT CALLBACK onSessionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENDSESSION && wParam) {
        requestEnd();
        Sleep(INFINITE);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The thread lives, blocked on its messages, until the process ends; the window with it.
DWORD WINAPI watchSession(LPVOID /*unused*/) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = onSessionMessage;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"tolvar session";
    if (!RegisterClassW(&windowClass)) {
        return 1;
    }
    // Top-level (a message-only window is sent no session messages), never shown.
    if (!CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                         windowClass.hInstance, nullptr)) {
        return 1;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace

void watchSessionEnd() {
    static std::atomic<bool> started{false};
    if (started.exchange(true)) {
        return;
    }
    if (HANDLE thread = CreateThread(nullptr, 0, watchSession, nullptr, 0, nullptr)) {
        CloseHandle(thread);
    }
}

// A program that opened a window gets no logoff or shutdown event here (Windows sends its
// windows WM_QUERYENDSESSION instead, watchSessionEnd): these are the console's, where it has
// one.
void preparePlatformProcess() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

}  // namespace tolvar
