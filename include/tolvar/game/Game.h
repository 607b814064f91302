#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <tolvar/game/TolvarGame.h>
#include <tolvar/window/Window.h>

#include <memory>

namespace tolvar {

// The test scene: reads config.ini, opens the window, and draws a frame that
// shows where the window stands and which keys switch the display mode.
//
// A game that keeps the shell derives from Game and overrides draw: it draws its scene into
// window->getBuffer() in logical pixels, then calls window->present(). What it may rely on:
// - init (call it first when overriding) reads config.ini from the working directory, opens
//   the window with its icon and loads the font; on success window, config and font are set
//   until done, and config still holds every key of the file, the game's own sections
//   included.
// - update takes the keyboard snapshot and answers the shell's keys: Escape (or the window
//   manager's close) quits,
//   Alt+Enter and Alt+1..4 switch the display mode, Space ends the run through the error
//   path. A game with keys of its own calls readKeyboard and shellInput instead.
// - done and the destructor release config and font; the window (display and buffer) goes
//   with the game. Library handles a derived game makes are its own to release, before the
//   window goes: in its done and destructor.
class Overlay;

class Game : public TolvarGame {
  public:
    Game();
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    Game(Game&&) = delete;
    Game& operator=(Game&&) = delete;

    // Non-zero, after logging the cause, when the start cannot work. Runs once: called again
    // (after a success, a failure that got as far as the configuration, or done) it logs,
    // changes nothing and returns non-zero.
    int init() override;
    // Releases the configuration and the font; safe after a failed init and a second time.
    int done() override;
    int update() override;
    int draw() override;

  protected:
    // Takes in what the window saw since the last pass (monitors, moves, the close button,
    // focus changes), then refills keyboard with the keys this window's player holds: while
    // another window has the focus every key reads as up, and after the focus comes back a
    // key held or released meanwhile reads as up until pressed again, so no key stays down
    // from a release this window did not see and none acts as a new press on its return.
    void readKeyboard();
    // The keys every game on the shell answers alike, from the last snapshot: Escape and the
    // window manager's close set quit, Alt+Enter and Alt+1..4 go to the window.
    void shellInput();

    std::unique_ptr<Window> window;
    KeyboardState keyboard{};
    ALLEGRO_CONFIG* config = nullptr;
    ALLEGRO_FONT* font = nullptr;

  private:
    std::unique_ptr<Overlay> overlay;  // the test scene's text, kept between frames
};

}  // namespace tolvar
