#pragma once

#include <allegro5/allegro.h>
#include <tolvar/window/Layout.h>

#include <string>
#include <vector>

namespace tolvar {

// Wine's faults that the Windows build works around, all in this unit. Whether they apply is
// found once, before the window exists (WineQuirks::detect), and that one value is handed to
// the desktop and the frame wait: on Windows itself none of them runs. Each states the fault,
// the versions seen, the end-to-end case that shows it and what lets it go.
//
// The header is free of windows.h, and the decisions are pure (WineDecisions.cpp, built on
// every platform), so the native unit tests check them too; the calls into Win32 are
// WineQuirks.cpp's.

// Whether the workarounds run: under Wine, unless the environment variable
// TOLVAR_WINE_QUIRKS says "off" (to see what each one mends). `setting` is that variable's
// value, null when it is unset.
bool wineQuirksWanted(bool underWine, const char* setting);

// Whether a full-screen window that was made to cover `covering` has strayed from it: it now
// stands anywhere else than exactly on a monitor. A window moved wholly onto another monitor
// (a window manager's move, the player's Win+Shift+Arrow) covers that one and has not strayed.
bool strayedFromCover(const std::vector<MonitorRect>& monitors, const MonitorRect& covering,
                      const MonitorRect& window);

// Wine 8.0 under an X window manager (openbox, xfwm4): after Allegro's full-screen switch
// (which hides the window, resizes and moves it, and shows it again) Win32 now and then takes a
// stale place from the manager, 0, 0, while X has the window on its monitor; no later event
// corrects it. A plain Win32 program making the same calls from the library's window thread
// showed it in 6 of 20 starts on a loaded machine, and in none without the hiding
// (tests/windows/switch_probe/, with two CPU burners); the Wine full-screen groups' cases laid
// out for the wrong monitor. Goes once Wine keeps Win32's place in step with X's after a
// hidden window is moved.
//
// Decides when the window has stood off every monitor long enough (a move in progress is left
// alone) to be put back on the monitor it was made to cover.
class StrayWatch {
  public:
    static constexpr unsigned long long kStillMs = 500;

    // Called each pass with whether the window has strayed now and the time in milliseconds;
    // true once it has stood strayed kStillMs, and then the watch starts again.
    bool putBackDue(bool strayed, unsigned long long nowMs);
    // The window moved: it is looked at again once it stands still.
    void moved() { since = 0; }

  private:
    unsigned long long since = 0;  // when it was first seen strayed (0: it was not)
};

// What was found once, before the window exists, and the calls that mend Wine's faults. A
// default-made value is Windows itself: every call does nothing.
class WineQuirks {
  public:
    WineQuirks() = default;
    // Looks for Wine (ntdll exports wine_get_version) and reads TOLVAR_WINE_QUIRKS; says on
    // the standard error when the workarounds were turned off under Wine.
    static WineQuirks detect();
    // What detect() found at the first call, which the desktop and the frame wait are made
    // with: the process looks once.
    static const WineQuirks& once();

    bool on() const { return active; }
    const std::string& version() const { return wineVersion; }

    // Before the first display: XInput pinned, Direct3D on the game's thread.
    void beforeDisplays() const;
    // How often the monitors are read again although nothing moved, in ms; 0: never.
    unsigned long long monitorsEveryMs() const;
    // Whether the frame wait tries both of its sleeps before the first frame and keeps the one
    // that wakes closer; otherwise it sleeps on the high-resolution timer.
    bool trySleeps() const { return active; }
    // After the monitors changed or the full-screen window moved: its X state taken again.
    void retakeFullscreenState(void* window) const;
    // Sets the window's small and big icons from bitmaps of those exact sides, made without
    // the window's device context; false when it did not (not under Wine, or no bitmap of a
    // side the system asks for), and the library's own setting is then used.
    bool setIcons(void* window, const std::vector<ALLEGRO_BITMAP*>& bitmaps) const;

  private:
    bool active = false;
    std::string wineVersion;  // empty outside Wine
};

}  // namespace tolvar
