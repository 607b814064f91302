#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "window/Desktop.h"

namespace tolvar {

// The desktop as Win32 has it: the active monitors (EnumDisplayMonitors) and where the game's
// window stands. The window's messages arrive on the library's own window thread, which only
// raises flags here; poll() reads the system again only after one was raised.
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
    bool placesFromAdapterCorner() const override { return false; }
    // SetWindowPos keeps the corner where it was, whatever the new size.
    bool keepsGrownWindowsOnMonitor() const override { return false; }
    // Allegro sizes a full-screen window from EnumDisplaySettings, which keeps a monitor's
    // old size after it is switched off and on again (5.2.11 under Wine 8).
    void coverMonitor(ALLEGRO_DISPLAY* display, const MonitorRect& monitor) override;
    void stopCovering() override { covering.reset(); }

    // Called on the window's thread for each of its messages (public for the C callback).
    void onMessage(unsigned message);

  private:
    void readMonitors();
    void readWindowPlace();
    void keepCovering();
    unsigned long idOf(const std::wstring& deviceName);

    void* window = nullptr;  // HWND; windows.h stays out of this header
    std::atomic<bool> monitorsChanged{false};
    std::atomic<bool> windowChanged{false};
    bool positionKnown = false;
    int x = 0;
    int y = 0;
    std::vector<std::wstring> deviceNames;  // index + 1 is the id
    std::vector<DesktopMonitor> current;
    unsigned long long readAt = 0;  // GetTickCount64 when the monitors were last read
    int clientW = 0;                // the client area's size, read with its place
    int clientH = 0;
    std::optional<MonitorRect> covering;  // the monitor the full-screen window was made to cover
    unsigned long long strayedAt = 0;     // when it was last seen elsewhere (0: it was not)
};

}  // namespace tolvar
