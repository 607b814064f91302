#include "window/windows/WindowsDesktop.h"

#include <allegro5/allegro_windows.h>
#include <windows.h>

#include <algorithm>

namespace tolvar {

namespace {

struct Found {
    std::vector<std::pair<std::wstring, MonitorRect>> monitors;
};

BOOL CALLBACK addMonitor(HMONITOR handle, HDC /*dc*/, LPRECT /*area*/, LPARAM data) {
    // The pointer handed to EnumDisplayMonitors comes back as its integer LPARAM.
    auto* found = reinterpret_cast<Found*>(data);  // NOLINT(performance-no-int-to-ptr)
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(handle, &info)) {
        MonitorRect rect{};
        rect.x1 = info.rcMonitor.left;
        rect.y1 = info.rcMonitor.top;
        rect.x2 = info.rcMonitor.right;
        rect.y2 = info.rcMonitor.bottom;
        found->monitors.emplace_back(info.szDevice, rect);
    }
    return TRUE;
}

bool sameMonitors(const std::vector<DesktopMonitor>& a, const std::vector<DesktopMonitor>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& m, const auto& n) {
        return m.id == n.id && m.rect.x1 == n.rect.x1 && m.rect.y1 == n.rect.y1 &&
               m.rect.x2 == n.rect.x2 && m.rect.y2 == n.rect.y2;
    });
}

bool onWindowMessage(ALLEGRO_DISPLAY* /*display*/, UINT message, WPARAM /*wparam*/,
                     LPARAM /*lparam*/, LRESULT* /*result*/, void* desktop) {
    static_cast<WindowsDesktop*>(desktop)->onMessage(message);
    return false;  // the library handles every message as before
}

}  // namespace

std::unique_ptr<Desktop> makeDesktop() { return std::make_unique<WindowsDesktop>(); }

WindowsDesktop::WindowsDesktop() = default;
// The library drops the window's callbacks with the display, which Window destroys first.
WindowsDesktop::~WindowsDesktop() = default;

bool WindowsDesktop::open() {
    readMonitors();
    return !current.empty();
}

unsigned long WindowsDesktop::idOf(const std::wstring& deviceName) {
    const auto known = std::find(deviceNames.begin(), deviceNames.end(), deviceName);
    if (known != deviceNames.end()) {
        return static_cast<unsigned long>(known - deviceNames.begin()) + 1;
    }
    deviceNames.push_back(deviceName);
    return static_cast<unsigned long>(deviceNames.size());
}

void WindowsDesktop::readMonitors() {
    readAt = GetTickCount64();
    Found found;
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&found));
    current.clear();
    for (const auto& [name, rect] : found.monitors) {
        DesktopMonitor monitor;
        monitor.id = idOf(name);
        monitor.rect = rect;
        current.push_back(monitor);
    }
}

void WindowsDesktop::track(ALLEGRO_DISPLAY* display) {
    window = al_get_win_window_handle(display);
    al_win_add_window_callback(display, onWindowMessage, this);
    readWindowPlace();
}

void WindowsDesktop::onMessage(unsigned message) {
    switch (message) {
        case WM_DISPLAYCHANGE:
        case WM_SETTINGCHANGE:  // a work area or monitor arrangement changed
            monitorsChanged.store(true, std::memory_order_release);
            windowChanged.store(true, std::memory_order_release);
            break;
        case WM_MOVE:
        case WM_SIZE:
        case WM_WINDOWPOSCHANGED:
            windowChanged.store(true, std::memory_order_release);
            break;
        default:
            break;
    }
}

void WindowsDesktop::readWindowPlace() {
    POINT corner{0, 0};
    RECT client{};
    if (window && ClientToScreen(static_cast<HWND>(window), &corner) &&
        GetClientRect(static_cast<HWND>(window), &client)) {
        x = corner.x;
        y = corner.y;
        clientW = client.right - client.left;
        clientH = client.bottom - client.top;
        positionKnown = true;
    }
}

void WindowsDesktop::keepCovering() {
    // Wine 8 under an X window manager: after the library's switch (which hides the window,
    // resizes and moves it, and shows it again) Win32 now and then takes a stale place from the
    // manager, 0, 0, while X has the window on its monitor; no later event corrects it. A plain
    // Win32 program making the same calls from the library's window thread showed it in 6 of 20
    // starts on a loaded machine, and in none without the hiding. Once the window has stood
    // off every monitor for a moment (a move in progress is left alone), it is put back on the
    // monitor it was made to cover; on Windows nothing else moves a full-screen window so.
    constexpr unsigned long long kStillMs = 500;
    std::vector<MonitorRect> rects(current.size());
    std::transform(current.begin(), current.end(), rects.begin(),
                   [](const DesktopMonitor& m) { return m.rect; });
    const MonitorRect place{x, y, x + clientW, y + clientH};
    if (!covering || !positionKnown || !strayedFromCover(rects, *covering, place)) {
        strayedAt = 0;
        return;
    }
    const unsigned long long now = GetTickCount64();
    if (strayedAt == 0) {
        strayedAt = now;
        return;
    }
    if (now - strayedAt < kStillMs) {
        return;
    }
    strayedAt = 0;
    SetWindowPos(static_cast<HWND>(window), HWND_TOP, covering->x1, covering->y1,
                 covering->x2 - covering->x1, covering->y2 - covering->y1,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    readWindowPlace();
    windowChanged.store(true, std::memory_order_release);
}

void WindowsDesktop::coverMonitor(ALLEGRO_DISPLAY* display, const MonitorRect& monitor) {
    covering = monitor;
    strayedAt = 0;
    const int w = monitor.x2 - monitor.x1;
    const int h = monitor.y2 - monitor.y1;
    // Only a size the library got wrong is corrected: its own switch has placed the window,
    // and a second resize of the device while it settles is not one it expects.
    if (w <= 0 || h <= 0 ||
        (al_get_display_width(display) == w && al_get_display_height(display) == h)) {
        return;
    }
    // The library's own resize refuses a full-screen window any size but the stale one; the
    // window is resized directly and the library then takes the new size as after a drag.
    SetWindowPos(static_cast<HWND>(window), HWND_TOP, monitor.x1, monitor.y1, w, h,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    al_acknowledge_resize(display);
}

Desktop::Changes WindowsDesktop::poll() {
    Changes changes;
    changes.monitors = monitorsChanged.exchange(false, std::memory_order_acq_rel);
    changes.window = windowChanged.exchange(false, std::memory_order_acq_rel);
    // Wine 8 does not always pass a monitor's new mode on as WM_DISPLAYCHANGE (none came for
    // the first monitor's, made under a full-screen window): the list is read again after a
    // move of the window too, and once a second in any case (a local call).
    constexpr unsigned long long kRereadMs = 1000;
    if (changes.monitors || changes.window || GetTickCount64() - readAt >= kRereadMs) {
        const std::vector<DesktopMonitor> before = current;
        readMonitors();
        changes.monitors = changes.monitors || !sameMonitors(before, current);
    }
    if (changes.window) {
        readWindowPlace();
        strayedAt = 0;  // still moving: looked at again once it has stood still
    }
    keepCovering();
    return changes;
}

bool WindowsDesktop::windowPosition(int& outX, int& outY) const {
    if (!positionKnown) {
        return false;
    }
    outX = x;
    outY = y;
    return true;
}

}  // namespace tolvar
