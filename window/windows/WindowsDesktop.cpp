#include "window/windows/WindowsDesktop.h"

#include <allegro5/allegro_windows.h>
#include <windows.h>

#include <algorithm>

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

}  // namespace

std::unique_ptr<Desktop> makeDesktop() { return std::make_unique<WindowsDesktop>(); }

WindowsDesktop::WindowsDesktop() = default;
WindowsDesktop::~WindowsDesktop() = default;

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
    readWindowPlace(GetTickCount64());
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
    // Wine 8 under an X window manager: after the library's switch (which hides the window,
    // resizes and moves it, and shows it again) Win32 now and then takes a stale place from the
    // manager, 0, 0, while X has the window on its monitor; no later event corrects it. A plain
    // Win32 program making the same calls from the library's window thread showed it in 6 of 20
    // starts on a loaded machine, and in none without the hiding. Once the window has stood
    // off every monitor for a moment (a move in progress is left alone), it is put back on the
    // monitor it was made to cover; on Windows nothing else moves a full-screen window so.
    constexpr unsigned long long kStillMs = 500;
    if (!covering || !positionKnown || !strayedFromCover(currentRects, *covering, place)) {
        strayedAt = 0;
        return false;
    }
    if (strayedAt == 0) {
        strayedAt = now;
        return false;
    }
    if (now - strayedAt < kStillMs) {
        return false;
    }
    strayedAt = 0;
    return true;
}

void WindowsDesktop::putBack(unsigned long long now) {
    SetWindowPos(static_cast<HWND>(window), HWND_TOP, covering->x1, covering->y1,
                 covering->x2 - covering->x1, covering->y2 - covering->y1,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    readWindowPlace(now);
}

void WindowsDesktop::beforeDisplays() {
    // Allegro 5.2.11's joystick driver loads XInput (xinput1_4.dll, else xinput1_3.dll) and
    // frees it when it is uninstalled, at exit (src/win/wjoyxi.c). Wine 8's XInput, freed so,
    // stops its update thread and waits until the thread says it is done; the thread then
    // returns through the library, unmapped by then: on a busy machine the process crashed
    // at exit, after its last log line ("page fault on execute access" inside xinput1_4.dll).
    // Pinned, the library stays until the process ends, which stops the thread itself.
    for (const wchar_t* name : {L"xinput1_4.dll", L"xinput1_3.dll"}) {
        HMODULE module = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &module);
    }
    drawOnGameThreadUnderWine();
}

void WindowsDesktop::drawOnGameThreadUnderWine() {
    // Wine 8.0's Direct3D (wined3d) runs the device's commands on a thread of its own, which
    // between commands checks for new ones ten million times before it sleeps: paced at 60
    // frames a second it never sleeps and holds a whole core (0.8 CPU seconds a second here,
    // four times what the game's own thread takes). The shell's frames are a few quads, so
    // wined3d runs them on the calling thread instead ("csmt" off), as its configuration
    // allows; a player's own setting of it, in the environment or the registry, is left as it
    // is. Windows reads none of this. Allegro loads Direct3D (d3d9.dll, which loads wined3d)
    // when the first display is made, so this comes before.
    constexpr const char* kVariable = "WINE_D3D_CONFIG";
    constexpr const char* kValue = "csmt=0x0";
    if (GetEnvironmentVariableA(kVariable, nullptr, 0) != 0) {
        return;
    }
    std::wstring exe(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    exe.resize(length);
    const std::wstring exeName = exe.substr(exe.find_last_of(L"\\/") + 1);
    for (const std::wstring& key : {std::wstring(L"Software\\Wine\\Direct3D"),
                                    L"Software\\Wine\\AppDefaults\\" + exeName + L"\\Direct3D"}) {
        if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"csmt", RRF_RT_ANY, nullptr, nullptr,
                         nullptr) == ERROR_SUCCESS) {
            return;
        }
    }
    SetEnvironmentVariableA(kVariable, kValue);
    // wined3d reads it with the C runtime's getenv (ucrtbase.dll), whose copy of the
    // environment was taken when that runtime was loaded; this program's runtime is another.
    if (HMODULE crt = GetModuleHandleW(L"ucrtbase.dll")) {
        using PutEnv = int(__cdecl*)(const char*, const char*);
        if (auto put = reinterpret_cast<PutEnv>(
                reinterpret_cast<void*>(GetProcAddress(crt, "_putenv_s")))) {
            put(kVariable, kValue);
        }
    }
}

void WindowsDesktop::retakeState() {
    // Wine 8 tells the X window manager that a window is full-screen (_NET_WM_STATE) from its
    // own list of monitors when the program places the window, not when a move it did not ask
    // for (the window manager's, after the monitors changed) comes in or the list changes: a
    // window left on a monitor before Wine's list had it stayed framed and below the panels,
    // exactly covering the monitor. A frame change, asked for once the list is new here,
    // makes the state be taken again; on Windows it moves nothing.
    SetWindowPos(static_cast<HWND>(window), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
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
    // Both are read again, as local calls, at a cadence that costs nothing per frame: the
    // window's place often enough that a key pressed just after a move acts where the window
    // now stands, the monitors once a second and after each move (Wine 8 does not always pass a
    // monitor's new mode on as WM_DISPLAYCHANGE, and a window manager moves a window whose
    // monitor changed). The window's messages would tell sooner, but they arrive on the
    // library's window thread, through a list of callbacks it walks with no lock.
    constexpr unsigned long long kPlaceMs = 100;
    constexpr unsigned long long kMonitorsMs = 1000;
    const unsigned long long now = GetTickCount64();
    Changes changes;
    const bool placeDue = now - placeReadAt >= kPlaceMs;
    if (placeDue) {
        changes.window = readWindowPlace(now);
    }
    changes.window = changes.window || movedUnreported;
    movedUnreported = false;
    if (changes.window || now - monitorsReadAt >= kMonitorsMs) {
        changes.monitors = readMonitors(now);  // a reading that repeats the last one is none
    }
    // The layout for new monitors goes by where the window stands as they came.
    if (changes.monitors && !placeDue) {
        changes.window = readWindowPlace(now);
    }
    if (changes.window) {
        strayedAt = 0;  // still moving: looked at again once it has stood still
    }
    if (covering && (changes.monitors || changes.window)) {
        retakeState();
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
