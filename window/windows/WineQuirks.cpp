#include "window/windows/WineQuirks.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tolvar {

namespace {

using WineGetVersion = const char*(__cdecl*)();

// Before Direct3D loads, under Wine: Wine 8.0's Direct3D (wined3d) runs the device's commands
// on a thread of its own, which between commands checks for new ones ten million times before
// it sleeps: paced at 60 frames a second it never sleeps and holds a whole core (0.8 CPU
// seconds a second here, four times what the game's own thread takes). The shell's frames are
// a few quads, so wined3d runs them on the calling thread instead ("csmt" off), as its
// configuration allows; a player's own setting of it, in the environment or the registry, is
// left as it is. Shown by pacing/direct3d_on_the_game_thread (e2e.wine.pacing.d3d). Goes
// once wined3d's thread waits for work without spinning.
void drawOnGameThread() {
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

// An icon from a bitmap's ARGB pixels, alpha kept, made without any device context: a 32-bit
// DIB section for the colour and a mask from the alpha. Null when a step fails.
HICON iconFrom(ALLEGRO_BITMAP* bitmap) {
    const int side = al_get_bitmap_width(bitmap);
    ALLEGRO_LOCKED_REGION* region =
        al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ARGB_8888, ALLEGRO_LOCK_READONLY);
    if (!region) {
        return nullptr;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = side;
    info.bmiHeader.biHeight = -side;  // top-down, as the library's rows are
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A monochrome bitmap's rows are whole 16-bit words; a set bit is a transparent pixel.
    const auto side_ = static_cast<std::size_t>(side);
    const std::size_t maskPitch = (side_ + 15) / 16 * 2;
    std::vector<unsigned char> maskBits(maskPitch * side_, 0);
    const auto* rows = static_cast<const unsigned char*>(region->data);
    for (std::size_t y = 0; y < side_; ++y) {
        const unsigned char* row = rows + static_cast<std::ptrdiff_t>(y) * region->pitch;
        if (bits) {
            // ARGB_8888 words in memory are B, G, R, A: a 32-bit DIB's order.
            std::memcpy(static_cast<unsigned char*>(bits) + y * side_ * 4, row, side_ * 4);
        }
        for (std::size_t x = 0; x < side_; ++x) {
            if (row[x * 4 + 3] == 0) {
                maskBits[y * maskPitch + x / 8] |= static_cast<unsigned char>(0x80U >> (x % 8));
            }
        }
    }
    al_unlock_bitmap(bitmap);
    HBITMAP mask = CreateBitmap(side, side, 1, 1, maskBits.data());
    HICON icon = nullptr;
    if (color && mask) {
        ICONINFO iconInfo{};
        iconInfo.fIcon = TRUE;
        iconInfo.hbmMask = mask;
        iconInfo.hbmColor = color;
        icon = CreateIconIndirect(&iconInfo);  // copies both bitmaps
    }
    if (mask) {
        DeleteObject(mask);
    }
    if (color) {
        DeleteObject(color);
    }
    return icon;
}

ALLEGRO_BITMAP* ofSide(const std::vector<ALLEGRO_BITMAP*>& bitmaps, int side) {
    for (ALLEGRO_BITMAP* bitmap : bitmaps) {
        if (al_get_bitmap_width(bitmap) == side && al_get_bitmap_height(bitmap) == side) {
            return bitmap;
        }
    }
    return nullptr;
}

}  // namespace

WineQuirks WineQuirks::detect() {
    WineQuirks found;
    WineGetVersion getVersion = nullptr;
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        getVersion = reinterpret_cast<WineGetVersion>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    }
    if (getVersion) {
        const char* text = getVersion();
        found.wineVersion = text ? text : "";
    }
    const char* setting = std::getenv("TOLVAR_WINE_QUIRKS");
    found.active = wineQuirksWanted(getVersion != nullptr, setting);
    if (getVersion && !found.active) {
        // On the standard error: the log reads as on Windows, whose run this one stands for.
        const std::string notice = "Wine " + found.wineVersion +
                                   ": its workarounds are off (TOLVAR_WINE_QUIRKS=" + setting +
                                   ")\n";
        std::fputs(notice.c_str(), stderr);
        std::fflush(stderr);
    }
    return found;
}

const WineQuirks& WineQuirks::once() {
    static const WineQuirks found = detect();
    return found;
}

void WineQuirks::beforeDisplays() const {
    if (!active) {
        return;
    }
    // Allegro 5.2.11's joystick driver loads XInput (xinput1_4.dll, else xinput1_3.dll) and
    // frees it when it is uninstalled, at exit (src/win/wjoyxi.c). Wine 8.0's XInput, freed so,
    // stops its update thread and waits until the thread says it is done; the thread then
    // returns through the library, unmapped by then: on a busy machine the process crashed
    // at exit, after its last log line ("page fault on execute access" inside xinput1_4.dll).
    // Turned off, startup/planted_dlls saw such a crash ("page fault on execute access") in 2
    // of 5 runs of e2e.wine.startup on a loaded machine. Pinned, the library stays until the
    // process ends, which stops the thread itself. Goes once Wine's XInput waits for its
    // thread to be out of the library.
    for (const wchar_t* name : {L"xinput1_4.dll", L"xinput1_3.dll"}) {
        HMODULE module = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &module);
    }
    drawOnGameThread();
}

unsigned long long WineQuirks::monitorsEveryMs() const {
    // Wine 8.0 sent no WM_DISPLAYCHANGE for a new mode of the first monitor under a
    // full-screen window, so the list is read again once a second. Shown by
    // monitors/mode_change_under_fullscreen (e2e.wine.monitors). Goes once Wine sends
    // WM_DISPLAYCHANGE for every change of the X screen's outputs.
    return active ? 1000 : 0;
}

void WineQuirks::retakeFullscreenState(void* window) const {
    // Wine 8.0 tells the X window manager that a window is full-screen (_NET_WM_STATE) from its
    // own list of monitors when the program places the window, not when a move it did not ask
    // for (the window manager's, after the monitors changed) comes in or the list changes: a
    // window left on a monitor before Wine's list had it stayed framed and below the panels,
    // exactly covering the monitor (monitors/monitors_moved_and_resized, 3 of 13 attempts beside
    // two CPU burners). A frame change makes the state be taken again, none of 11 attempts
    // after. Goes once Wine takes the state again when its list of monitors changes.
    if (!active) {
        return;
    }
    SetWindowPos(static_cast<HWND>(window), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

bool WineQuirks::setIcons(void* window, const std::vector<ALLEGRO_BITMAP*>& bitmaps) const {
    // Allegro 5.2.11 makes each icon through the window's own device context (its class has
    // CS_OWNDC) from the calling thread (src/win/wmcursor.c, _al_win_create_icon: GetDC,
    // CreateCompatibleBitmap), while the window's thread uses the same context. Under Wine 8.0
    // the colour bitmap then came out monochrome or black now and then, and Wine's X driver
    // left the small icon out of _NET_WM_ICON or showed it black: startup/window_icon failed in
    // 2 of 6 runs of e2e.wine.startup. The icons are made here from the bitmaps of the exact
    // sides the system asks for, with no device context; the window owns them, as it owns the
    // library's (it destroys them with the display). Goes once the library makes icons
    // without the window's context.
    if (!active) {
        return false;
    }
    ALLEGRO_BITMAP* small = ofSide(bitmaps, GetSystemMetrics(SM_CXSMICON));
    ALLEGRO_BITMAP* big = ofSide(bitmaps, GetSystemMetrics(SM_CXICON));
    if (!small || !big) {
        return false;
    }
    HICON smallIcon = iconFrom(small);
    HICON bigIcon = iconFrom(big);
    if (!smallIcon || !bigIcon) {
        if (smallIcon) {
            DestroyIcon(smallIcon);
        }
        if (bigIcon) {
            DestroyIcon(bigIcon);
        }
        return false;
    }
    auto* const hwnd = static_cast<HWND>(window);
    for (const auto& [type, icon] :
         {std::pair<WPARAM, HICON>{ICON_SMALL, smallIcon}, {ICON_BIG, bigIcon}}) {
        // WM_SETICON answers with the icon it replaced, as an integer.
        auto* old = reinterpret_cast<HICON>(  // NOLINT(performance-no-int-to-ptr)
            SendMessageW(hwnd, WM_SETICON, type, reinterpret_cast<LPARAM>(icon)));
        if (old) {
            DestroyIcon(old);
        }
    }
    return true;
}

}  // namespace tolvar
