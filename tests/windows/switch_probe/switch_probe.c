// Does to a plain Win32 window what the library's full-screen switch does, on monitor 1
// (1366x768 at 1920, 0, as on the end-to-end server), and prints where Win32 says the window
// stands after each switch, with its X window, then waits for a line on stdin (run.py beside it
// reads the X window's place meanwhile).
//
//     switch_probe.exe SWITCHES SETTLE_MS HIDE THREAD GL
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <GL/gl.h>

static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

static HDC gdc;
// The signed difference keeps the wait right when the tick count wraps at 2^32: with end at 5 and
// the count at 4294967291 it is still 10. Without a GL context the loop sleeps between passes so
// as not to spin.
static void pump(int ms) {
    DWORD end = GetTickCount() + ms;
    while ((int)(end - GetTickCount()) > 0) {
        MSG msg;
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) { TranslateMessage(&msg); DispatchMessageW(&msg); }
        if (gdc) {
            glClearColor(0.0f, 0.1f, 0.2f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            SwapBuffers(gdc);
        } else {
            Sleep(5);
        }
    }
}

static void report(HWND w, const char* what, int i) {
    RECT r; POINT c = {0, 0};
    GetWindowRect(w, &r); ClientToScreen(w, &c);
    HMONITOR mon = MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST);
    MONITORINFO mi = {sizeof(mi)}; GetMonitorInfoW(mon, &mi);
    // The property is where Wine's X11 driver keeps the id of the window's X window; where it is
    // not set, GetPropA gives null and the line shows 0x0.
    printf("%s %d client=%ld,%ld rect=%ld,%ld,%ld,%ld monitor=%ld,%ld xid=0x%lx\n", what, i, c.x, c.y,
           r.left, r.top, r.right - r.left, r.bottom - r.top, mi.rcMonitor.left, mi.rcMonitor.top,
           (unsigned long)(ULONG_PTR)GetPropA(w, "__wine_x11_whole_window"));
    // A piped stdout is buffered, so without the flush the reader would wait for this line while
    // the probe waits for its answer.
    fflush(stdout);
    // Answers must be short: what does not fit in 7 characters stays in stdin and would answer the
    // next report at once. End of input ends the probe with status 2.
    char buf[8];
    if (!fgets(buf, sizeof buf, stdin)) exit(2);
}

static HANDLE made;
// Handed over through the event: the thread stores the handle before SetEvent, and main reads it
// only after its wait. The creation values below are likewise set before the thread starts.
static HWND theWindow;
static DWORD style_g, ex_g;
static int cx_g, cy_g, cw_g, ch_g;
// Creates the window and runs its message loop in one thread, because Windows delivers a window's
// messages to the thread that created it.
static DWORD WINAPI windowThread(LPVOID arg) {
    (void)arg;
    HWND w = CreateWindowExW(ex_g, L"PROBE", L"probe", style_g, cx_g, cy_g, cw_g, ch_g, 0, 0,
                             GetModuleHandleW(0), 0);
    theWindow = w;
    SetEvent(made);
    MSG msg;
    while (GetMessageW(&msg, 0, 0, 0) > 0) { TranslateMessage(&msg); DispatchMessageW(&msg); }
    return 0;
}

int main(int argc, char** argv) {
    int mx = 1920, my = 0, mw = 1366, mh = 768, n = argc > 1 ? atoi(argv[1]) : 10;
    int settle = argc > 2 ? atoi(argv[2]) : 1500;
    int hide = argc > 3 ? atoi(argv[3]) : 1;
    WNDCLASSW wc = {0}; wc.lpfnWndProc = proc; wc.hInstance = GetModuleHandleW(0);
    wc.lpszClassName = L"PROBE"; wc.hCursor = LoadCursor(0, IDC_ARROW);
    RegisterClassW(&wc);
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, ex = WS_EX_APPWINDOW;
    int cw = 640, ch = 480, cx = mx + 100, cy = my + 100;
    HWND w;
    int threaded = argc > 4 ? atoi(argv[4]) : 0;
    if (threaded) {
        style_g = style; ex_g = ex; cx_g = cx; cy_g = cy; cw_g = cw; ch_g = ch;
        made = CreateEventW(0, TRUE, FALSE, 0);
        CreateThread(0, 0, windowThread, 0, 0, 0);
        WaitForSingleObject(made, INFINITE);
        w = theWindow;
    } else {
        w = CreateWindowExW(ex, L"PROBE", L"probe", style, cx, cy, cw, ch, 0, 0, wc.hInstance, 0);
    }
    WINDOWINFO wi = {sizeof(wi)}; GetWindowInfo(w, &wi);
    int l = wi.rcClient.left - wi.rcWindow.left, t = wi.rcClient.top - wi.rcWindow.top;
    int rr = wi.rcWindow.right - wi.rcClient.right, b = wi.rcWindow.bottom - wi.rcClient.bottom;
    // The window was created with 640x480 as its outer size. Adding the measured frame makes the
    // client area that size, and the move by l and t puts the client's corner, not the frame's, at
    // 2020, 100.
    SetWindowPos(w, 0, 0, 0, cw + l + rr, ch + t + b, SWP_NOZORDER | SWP_NOMOVE);
    SetWindowPos(w, 0, cx - l, cy - t, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    ShowWindow(w, SW_SHOW);
    if (argc > 5 && atoi(argv[5])) {
        PIXELFORMATDESCRIPTOR pfd = {sizeof(pfd), 1, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER,
                                     PFD_TYPE_RGBA, 32};
        // Kept for the whole run, since pump draws through it. The pixel format has to be set
        // before a context can be created on it.
        gdc = GetDC(w);
        SetPixelFormat(gdc, ChoosePixelFormat(gdc, &pfd), &pfd);
        wglMakeCurrent(gdc, wglCreateContext(gdc));
    }
    pump(settle);
    report(w, "windowed", 0);
    for (int i = 1; i <= n; ++i) {
        // full-screen: frameless, hidden, resized to the monitor, moved onto it, shown
        SetWindowLongW(w, GWL_STYLE, WS_VISIBLE);
        SetWindowLongW(w, GWL_EXSTYLE, WS_EX_APPWINDOW);
        // A style set with SetWindowLongW does not reach the frame until SWP_FRAMECHANGED. With
        // the frame gone, cw by ch is both the outer and the client size.
        SetWindowPos(w, 0, 0, 0, cw, ch, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
        if (hide) SetWindowPos(w, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOZORDER | SWP_NOMOVE);
        SetWindowPos(w, HWND_TOP, 0, 0, mw, mh, SWP_NOMOVE | SWP_NOZORDER);
        // Sized first, moved second, so in between the window has the monitor's size at its old
        // corner. Without SWP_NOZORDER this call also raises it.
        SetWindowPos(w, HWND_TOP, mx, my, 0, 0, SWP_NOSIZE);
        if (hide) SetWindowPos(w, 0, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOZORDER | SWP_NOMOVE);
        pump(settle);
        report(w, "fullscreen", i);
        // windowed again: the frame back, hidden, resized, centred on the monitor, shown, moved back
        RECT r; GetWindowRect(w, &r);
        // Grows the monitor-sized rectangle by the frame, so the client area stays 1366x768 while
        // the frame returns; the shrink to 640x480 comes afterwards.
        AdjustWindowRectEx(&r, style | WS_VISIBLE, FALSE, ex);
        SetWindowLongW(w, GWL_STYLE, style | WS_VISIBLE);
        SetWindowLongW(w, GWL_EXSTYLE, ex);
        SetWindowPos(w, 0, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
        if (hide) SetWindowPos(w, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOZORDER | SWP_NOMOVE);
        SetWindowPos(w, HWND_TOP, 0, 0, cw + l + rr, ch + t + b, SWP_NOMOVE);
        SetWindowPos(w, HWND_TOP, mx + (mw - cw) / 2 - l, my + (mh - ch) / 2 - t, 0, 0, SWP_NOSIZE);
        if (hide) SetWindowPos(w, 0, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOZORDER | SWP_NOMOVE);
        // The window was centred with its client at 1920 + 363 = 2283, 144; this takes it back to
        // 2020, 100, where each round starts.
        SetWindowPos(w, 0, cx - l, cy - t, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
        pump(settle);
        report(w, "windowed", i);
    }
    DestroyWindow(w);
    return 0;
}
