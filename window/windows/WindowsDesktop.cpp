#include <memory>
#include <vector>

#include "window/Desktop.h"

namespace tolvar {

namespace {

// Placeholder until the Win32 tracking lands: open() fails, so the window keeps the library's
// monitor list and its own idea of where it stands.
class WindowsDesktop final : public Desktop {
  public:
    bool open() override { return false; }
    void track(ALLEGRO_DISPLAY*) override {}
    Changes poll() override { return {}; }
    const std::vector<DesktopMonitor>& monitors() const override { return none; }
    bool windowPosition(int&, int&) const override { return false; }

  private:
    std::vector<DesktopMonitor> none;
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop() { return std::make_unique<WindowsDesktop>(); }

}  // namespace tolvar
