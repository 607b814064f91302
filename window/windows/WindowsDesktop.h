#pragma once

#include <optional>
#include <string>
#include <vector>

#include "window/Desktop.h"

namespace tolvar {

// The desktop as Win32 has it: the active monitors (EnumDisplayMonitors) and where the game's
// window stands. poll() reads both again now and then and reports what differs from the last
// reading; nothing is taken from the window's messages.
class WindowsDesktop final : public Desktop {
  public:
    WindowsDesktop();
    ~WindowsDesktop() override;
    WindowsDesktop(const WindowsDesktop&) = delete;
    WindowsDesktop& operator=(const WindowsDesktop&) = delete;
    WindowsDesktop(WindowsDesktop&&) = delete;
    WindowsDesktop& operator=(WindowsDesktop&&) = delete;

    bool open() override;
    void track(ALLEGRO_DISPLAY* display) override;
    Changes poll() override;
    // In the system's order; ids stand for the monitors' device names (\\.\DISPLAY1).
    const std::vector<DesktopMonitor>& monitors() const override { return current; }
    bool windowPosition(int& x, int& y) const override;
    bool windowPositionNow(int& x, int& y) override;
    bool placesFromAdapterCorner() const override { return false; }
    // SetWindowPos keeps the corner where it was, whatever the new size.
    bool keepsGrownWindowsOnMonitor() const override { return false; }
    // Pins XInput and has Wine's Direct3D draw on the game's thread (both for Wine 8).
    void beforeDisplays() override;
    void coverMonitor(ALLEGRO_DISPLAY* display, const MonitorRect& monitor) override;
    void stopCovering() override { covering.reset(); }

  private:
    // Each takes GetTickCount64 as the reading's time.
    bool readMonitors(unsigned long long now);     // true when the list is new
    bool readWindowPlace(unsigned long long now);  // true when the place is new
    // Whether the full-screen window has stood off the monitor it covers long enough to be
    // put back.
    bool strayedLongEnough(unsigned long long now);
    void putBack(unsigned long long now);
    // Has the window system take the full-screen window's state again where it stands.
    void retakeState();
    // Before Direct3D loads: Wine's runs on the game's thread unless the player chose.
    static void drawOnGameThreadUnderWine();
    unsigned long idOf(const std::wstring& deviceName);

    void* window = nullptr;  // HWND; windows.h stays out of this header
    bool positionKnown = false;
    MonitorRect place{};                    // the client area in desktop pixels
    std::vector<std::wstring> deviceNames;  // index + 1 is the id
    std::vector<DesktopMonitor> current;
    std::vector<MonitorRect> currentRects;  // kept with the list: nothing allocated per frame
    unsigned long long monitorsReadAt = 0;
    unsigned long long placeReadAt = 0;
    // A move seen by windowPositionNow, for the next poll to report.
    bool movedUnreported = false;
    std::optional<MonitorRect> covering;  // the monitor the full-screen window was made to cover
    unsigned long long strayedAt = 0;     // when it was last seen elsewhere (0: it was not)
};

}  // namespace tolvar
