#pragma once

#include <optional>
#include <string>
#include <vector>

#include "window/Desktop.h"
#include "window/windows/WineQuirks.h"

namespace tolvar {

// The desktop as Win32 has it: the active monitors (EnumDisplayMonitors) and where the game's
// window stands. poll() reads both again now and then and reports what differs from the last
// reading; of the window's messages only WM_DISPLAYCHANGE is watched (a hook on the library's
// window thread). Wine's faults are mended by its WineQuirks, which do nothing on Windows.
class WindowsDesktop final : public Desktop {
  public:
    explicit WindowsDesktop(WineQuirks wine);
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
    // Under Wine: pins XInput and has its Direct3D draw on the game's thread.
    void beforeDisplays() override;
    // Under Wine, icons made without the window's device context; else the library's.
    void setIcons(ALLEGRO_DISPLAY* display, std::vector<ALLEGRO_BITMAP*>& bitmaps) override;
    void destroyDisplay(ALLEGRO_DISPLAY* display) override;
    void coverMonitor(ALLEGRO_DISPLAY* display, const MonitorRect& monitor) override;
    void stopCovering() override { covering.reset(); }

  private:
    // Each takes GetTickCount64 as the reading's time.
    bool readMonitors(unsigned long long now);     // true when the list is new
    bool readWindowPlace(unsigned long long now);  // true when the place is new
    // Under Wine: whether the full-screen window has stood off the monitor it covers long
    // enough to be put back (StrayWatch).
    bool strayedLongEnough(unsigned long long now);
    void putBack(unsigned long long now);
    void unwatch();  // removes the message hook
    unsigned long idOf(const std::wstring& deviceName);

    const WineQuirks wine;
    void* window = nullptr;  // HWND; windows.h stays out of this header
    void* hook = nullptr;    // HHOOK on the window's thread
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
    StrayWatch stray;
};

}  // namespace tolvar
