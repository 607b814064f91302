#pragma once

#include <allegro5/allegro.h>
#include <tolvar/window/Input.h>
#include <tolvar/window/Layout.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolvar {

class Desktop;
class FramePacer;
class FrameWait;
class Placement;
struct KeyLatches;
struct PlaceStep;

// A bitmap drawn whole anew every frame (the shell's buffer, a game's layer or light map), w x h
// on the GPU, of the current display. Its texture is not preserved: otherwise the library copies
// every bitmap drawn into since the last flip back from the GPU after each flip (WebGL,
// Direct3D), to restore it after a Direct3D device reset (every resize and mode switch, a lost
// device), after which its pixels are undefined until drawn again. Null where the GPU cannot
// hold it (a memory bitmap would be drawn in software every frame). The caller destroys it.
ALLEGRO_BITMAP* createRedrawnBitmap(int w, int h);

// Owns the display and the off-screen buffer the game draws
// into, and presents that buffer windowed at a whole zoom or full-screen at the
// largest whole scale that fits the monitor the window stands on.
class Window {
  public:
    // Creates display and buffer, on the library its owner has set up (ShellGame does); check
    // ready() afterwards.
    // frameRate paces present(): negative for the refresh rate of the monitor the window
    // stands on (60 where the system gives none), 0 unpaced, else at most that many frames a
    // second. Paced, the display asks the driver for vsync; whether the driver keeps to it is
    // measured on the first frames after every display change, and where it does not,
    // present() waits for each frame's moment itself. The log says which, and at what rate.
    Window(std::string title, int screenW, int screenH, int zoom, bool fullscreen, int monitor,
           int frameRate = -1);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    Window(Window&&) = delete;
    Window& operator=(Window&&) = delete;

    // True once display and buffer exist; nothing may be drawn or presented before.
    bool ready() const { return display != nullptr && buffer != nullptr; }

    // Takes in, without waiting, what happened since the last pass: monitors switched on, off
    // or moved, the window moved, the close button. Call once per pass.
    void pollEvents();
    // True once the window manager's close (button, Alt+F4) was asked for, or the system asked
    // the process to end (SIGTERM, SIGINT, SIGHUP; the console's close on Windows).
    bool closeRequested() const { return closeAsked; }
    // True once the display can no longer show what is drawn: the browser lost the page's WebGL
    // context, and with it every texture, program and buffer the library made (pollEvents logs
    // it). ShellGame then ends the run with an error.
    bool displayLost() const { return lost; }
    // This pass's keys, characters, mouse buttons and gamepads, as pollEvents took them in
    // (see Input for what a game may rely on). The window plugs gamepads in and out itself as
    // the library reports them (al_reconfigure_joysticks), with a log line for each.
    const Input& input() const { return passInput; }

    int currentMonitor() const;
    // The client area's top-left corner in desktop pixels, as the window stands now.
    void windowPosition(int& x, int& y) const;
    // Runs the shell's bindings on this pass's keys: its presses and releases in order, then
    // the keys as input().down() holds them.
    void handleKeys();
    void toggleFullscreen();
    void setZoom(int k);
    // Shows the buffer: draws it enlarged into the back buffer and flips, at the frame's moment
    // when frames are paced by the wait.
    void present();

    // The logical pixel shown at a point of the display's client area (display pixels, (0, 0)
    // at its top-left corner), for the mode in force: windowed at the zoom, full-screen at the
    // scale and offsets of the monitor. None in the full-screen bars and past the image's last
    // pixel. The answer is pure arithmetic, with no call to the window system.
    std::optional<LogicalPoint> toLogical(int displayX, int displayY) const;
    // The logical pixel under the mouse pointer, from the library's mouse state: where the
    // pointer last moved over this display. None when the pointer is over another window or
    // none, or on no pixel of the image.
    std::optional<LogicalPoint> mouseLogical() const;

    // Sets the window's icon from bitmaps of one image at several sides; the window system
    // copies them, so they may go afterwards.
    void setIcons(std::vector<ALLEGRO_BITMAP*>& bitmaps);

    ALLEGRO_DISPLAY* getDisplay() const { return display; }
    ALLEGRO_BITMAP* getBuffer() const { return buffer; }
    int getScreenW() const { return screenW; }
    int getScreenH() const { return screenH; }
    int getZoom() const;
    int getMonitor() const;
    bool isFullscreen() const;

  private:
    // The display and the buffer, run by the constructor alone: 0, or -1 after logging the
    // failed step.
    int init();
    // Where the image goes in the drawable as the library has it now, in either mode.
    FullscreenLayout imageLayout() const;
    // The display's own events since the last pass (the close button, a resize, the focus
    // coming and going) and the keys' presses and releases.
    void readDisplayEvents();
    // Reconfigures the library's joysticks and tells the input which pads are plugged in now.
    void followGamepads();
    // Tells the placement where the window stands at this moment, before a key acts.
    void freshCorner();
    // Carries out what the placement decided, in order.
    void carryOut(const std::vector<PlaceStep>& steps);
    // Tells the pacer the monitor the window stands on and its refresh rate, once a frame.
    void followRefresh();

    std::string title;
    int screenW;
    int screenH;
    // As configured: where the display is created, and whether it starts full-screen.
    int monitor;
    bool startFullscreen;
    ALLEGRO_DISPLAY* display = nullptr;
    ALLEGRO_BITMAP* buffer = nullptr;
    std::unique_ptr<KeyLatches> keys;
    int maxSide = kMaxWindowSide;
    // The desktop's monitors now, numbered; the library's own list is read once at start.
    std::unique_ptr<Desktop> desktop;
    std::vector<unsigned long> monitorOrder;
    // Where the window stands, its mode and its zoom.
    std::unique_ptr<Placement> placement;
    ALLEGRO_EVENT_QUEUE* events = nullptr;
    Input passInput;
    bool closeAsked = false;
    bool lost = false;
    // False until the first frame is presented: that one is copied the cheapest way to start.
    bool presented = false;
    // Frame pacing: the decision (with what it follows), and the platform's clock and wait.
    int frameRate;
    std::unique_ptr<FramePacer> pacer;
    std::unique_ptr<FrameWait> frameWait;
    std::vector<double> monitorRates;  // refresh rates in Hz by monitor number, 0 unknown
};

}  // namespace tolvar
