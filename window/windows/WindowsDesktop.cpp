#include "window/windows/WindowsDesktop.h"

#include <allegro5/allegro_windows.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "window/windows/WindowsProcess.h"

namespace tolvar {

namespace {

struct FoundMonitor {
    std::wstring deviceName;
    MonitorRect rect;
    double refreshHz;
};

struct Found {
    std::vector<FoundMonitor> monitors;
};

// The monitor's current refresh rate; 0 where the system gives none (0 or 1 stand for the
// hardware's default).
double refreshHzOf(const wchar_t* deviceName) {
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettingsW(deviceName, ENUM_CURRENT_SETTINGS, &mode) ||
        mode.dmDisplayFrequency <= 1) {
        return 0.0;
    }
    return static_cast<double>(mode.dmDisplayFrequency);
}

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
        found->monitors.push_back({info.szDevice, rect, refreshHzOf(info.szDevice)});
    }
    return TRUE;
}

// Set on the library's window thread, read once a pass.
std::atomic<bool> displayChanged{false};

// Sees the messages sent to the game's window before its procedure does, on the library's
// window thread; nothing the library keeps is touched there.
LRESULT CALLBACK watchSent(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        // lParam carries the message's CWPSTRUCT.
        const auto* sent =
            reinterpret_cast<const CWPSTRUCT*>(lParam);  // NOLINT(performance-no-int-to-ptr)
        if (sent->message == WM_DISPLAYCHANGE) {
            displayChanged.store(true);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

std::unique_ptr<Desktop> makeDesktop() {
    return std::make_unique<WindowsDesktop>(WineQuirks::once());
}

WindowsDesktop::WindowsDesktop(WineQuirks wine_) : wine(std::move(wine_)) {}
WindowsDesktop::~WindowsDesktop() { unwatch(); }

void WindowsDesktop::unwatch() {
    if (hook) {
        UnhookWindowsHookEx(static_cast<HHOOK>(hook));
        hook = nullptr;
    }
}

void WindowsDesktop::destroyDisplay(ALLEGRO_DISPLAY* display) {
    unwatch();  // the hook is on the display's thread, which ends with it
    al_destroy_display(display);
}

bool WindowsDesktop::open() {
    readMonitors(GetTickCount64());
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

bool WindowsDesktop::readMonitors(unsigned long long now) {
    monitorsReadAt = now;
    Found found;
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&found));
    std::vector<DesktopMonitor> read;
    for (const FoundMonitor& m : found.monitors) {
        DesktopMonitor monitor;
        monitor.id = idOf(m.deviceName);
        monitor.rect = m.rect;
        monitor.refreshHz = m.refreshHz;
        read.push_back(monitor);
    }
    if (sameMonitors(read, current)) {
        return false;
    }
    current = std::move(read);
    currentRects = rectsOf(current);
    return true;
}

void WindowsDesktop::track(ALLEGRO_DISPLAY* display) {
    window = al_get_win_window_handle(display);
    unwatch();
    displayChanged.store(false);
    hook = SetWindowsHookExW(WH_CALLWNDPROC, watchSent, nullptr,
                             GetWindowThreadProcessId(static_cast<HWND>(window), nullptr));
    readWindowPlace(GetTickCount64());
    watchSessionEnd();
}

bool WindowsDesktop::readWindowPlace(unsigned long long now) {
    placeReadAt = now;
    POINT corner{0, 0};
    RECT client{};
    if (!window || !ClientToScreen(static_cast<HWND>(window), &corner) ||
        !GetClientRect(static_cast<HWND>(window), &client)) {
        return false;
    }
    const MonitorRect read{corner.x, corner.y, corner.x + (client.right - client.left),
                           corner.y + (client.bottom - client.top)};
    const bool moved = !positionKnown || !sameRect(read, place);
    place = read;
    positionKnown = true;
    return moved;
}

bool WindowsDesktop::strayedLongEnough(unsigned long long now) {
    const bool strayed =
        wine.on() && covering && positionKnown && strayedFromCover(currentRects, *covering, place);
    return stray.putBackDue(strayed, now);
}

void WindowsDesktop::putBack(unsigned long long now) {
    SetWindowPos(static_cast<HWND>(window), HWND_TOP, covering->x1, covering->y1,
                 covering->x2 - covering->x1, covering->y2 - covering->y1,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    readWindowPlace(now);
}

void WindowsDesktop::beforeDisplays() { wine.beforeDisplays(); }

void WindowsDesktop::setIcons(ALLEGRO_DISPLAY* display, std::vector<ALLEGRO_BITMAP*>& bitmaps) {
    if (!wine.setIcons(al_get_win_window_handle(display), bitmaps)) {
        al_set_display_icons(display, static_cast<int>(bitmaps.size()), bitmaps.data());
    }
}

void WindowsDesktop::coverMonitor(ALLEGRO_DISPLAY* display, const MonitorRect& monitor) {
    covering = monitor;
    stray.moved();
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
    // Both are read again, as local calls, at a cadence that costs nothing per frame: the
    // window's place often enough that a key pressed just after a move acts where the window
    // now stands, the monitors after each move (a window manager moves a window whose monitor
    // changed), after WM_DISPLAYCHANGE and, under Wine, once a second. The window's messages
    // would tell of moves sooner, but they arrive on the library's window thread.
    constexpr unsigned long long kPlaceMs = 100;
    const unsigned long long now = GetTickCount64();
    Changes changes;
    const bool placeDue = now - placeReadAt >= kPlaceMs;
    if (placeDue) {
        changes.window = readWindowPlace(now);
    }
    changes.window = changes.window || movedUnreported;
    movedUnreported = false;
    const unsigned long long every = wine.monitorsEveryMs();
    if (changes.window || displayChanged.exchange(false) ||
        (every != 0 && now - monitorsReadAt >= every)) {
        changes.monitors = readMonitors(now);  // a reading that repeats the last one is none
    }
    // The layout for new monitors goes by where the window stands as they came.
    if (changes.monitors && !placeDue) {
        changes.window = readWindowPlace(now);
    }
    if (changes.window) {
        stray.moved();  // still moving: looked at again once it has stood still
    }
    if (covering && (changes.monitors || changes.window)) {
        wine.retakeFullscreenState(window);
    }
    if (strayedLongEnough(now)) {
        // The list may be up to a second old: a window covering a monitor that came since is
        // not strayed, and the game lays out for that monitor instead.
        if (readMonitors(now)) {
            changes.monitors = true;
        } else {
            putBack(now);
            changes.window = true;
        }
    }
    return changes;
}

bool WindowsDesktop::windowPositionNow(int& outX, int& outY) {
    if (readWindowPlace(GetTickCount64())) {
        movedUnreported = true;
    }
    return windowPosition(outX, outY);
}

bool WindowsDesktop::windowPosition(int& outX, int& outY) const {
    if (!positionKnown) {
        return false;
    }
    outX = place.x1;
    outY = place.y1;
    return true;
}

}  // namespace tolvar
