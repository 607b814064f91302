#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <tolvar/audio/Audio.h>
#include <tolvar/game/TolvarGame.h>
#include <tolvar/window/Window.h>

#include <memory>
#include <string>

namespace tolvar {

class Library;
class LoadedFont;

// The base a game derives from: reads config.ini, opens the window with its icon, loads the
// font config.ini names (if it names one), and answers the shell's keys. A game overrides
// draw, and update for its own input, and starts with `return tolvar::play<MyGame>();`
// (<tolvar/app/Play.h>). What it may rely on:
// - init (call it first when overriding) reads config.ini from the working directory: every
//   file a game opens is named relative to that folder, on every platform (the folder of the
//   executable as a shipped game starts; in the browser the root of the packed files). On
//   success window() and config() are set until done or the game goes; font() is set when
//   [Style] mainFont is, else null. config() holds every key of the file, the game's own
//   sections included. Called again, init first releases all it made, then starts anew.
// - Sound: audio() is there from construction, so Sound and Music members can be made with it
//   (`tolvar::Sound jump{audio()};`), and init starts it once the window is open (one log line
//   says which driver, or that the game runs silent); load them in the game's init after
//   ShellGame::init. Music is fed once a pass from readKeyboard where the platform needs it.
// - The display is the window: al_get_display_width/height give the zoomed window (or the
//   monitor, full-screen), never the logical screen. The buffer, window()->getBuffer(), is the
//   logical screen, screenW x screenH: draw into it in logical pixels and call
//   window()->present() once a pass, at the end of draw.
// - update as it comes reads this pass's input and answers the shell's keys: Escape and the
//   window manager's close set quit, Alt+Enter and Alt+1..4 switch the display mode. A game
//   overriding update calls ShellGame::update first (or readKeyboard, then shellInput), then
//   reads input(): the pass's presses in order, the characters typed, the mouse's buttons
//   and the gamepads, none of the shell's own bindings among them.
// - done and the destructor release the font, then the configuration; the window (display
//   and buffer) goes with the game, after everything a derived game holds, since a derived
//   class's members go before its base's. Library handles a game makes itself (bitmaps,
//   fonts) are its own to release, in its done and destructor or by members that own them.
class ShellGame : public TolvarGame {
  public:
    ShellGame();
    ~ShellGame() override;
    ShellGame(const ShellGame&) = delete;
    ShellGame& operator=(const ShellGame&) = delete;
    ShellGame(ShellGame&&) = delete;
    ShellGame& operator=(ShellGame&&) = delete;

    // Non-zero, after logging the cause, when the start cannot work.
    int init() override;
    // Releases the font and the configuration; safe after a failed init and a second time.
    int done() override;
    // readKeyboard, then shellInput.
    int update() override;
    // Clears the buffer to black and presents it: a game overrides it with its own scene.
    int draw() override;

  protected:
    // What init does, with the font keys required or not and with sound or without: the test
    // scene needs its font, and plays nothing.
    enum class FontKeys { Optional, Required };
    enum class Sound { On, Off };
    int start(FontKeys fontKeys, Sound sound);

    // Takes in what the window saw since the last pass (monitors, moves, the close button,
    // focus changes) and this pass's input, whose down() holds the keys this window's player
    // holds: while another window has the focus every key reads as up, and after the focus
    // comes back a key held or released meanwhile reads as up until pressed again, so no key
    // stays down from a release this window did not see and none acts as a new press on its
    // return.
    void readKeyboard();
    // The keys every game on the shell answers alike, from the pass readKeyboard took in:
    // Escape and the window manager's close set quit, Alt+Enter and Alt+1..4 go to the window.
    void shellInput();

    // This pass's key events, characters, mouse buttons and gamepads, as readKeyboard took
    // them in (see <tolvar/window/Input.h> for what a game may rely on).
    const Input& input() const { return window_->input(); }

    // The game's sound; see <tolvar/audio/Audio.h>.
    Audio& audio() { return audio_; }

    // Null before init and after a failed one.
    Window* window() const { return window_.get(); }
    ALLEGRO_CONFIG* config() const { return config_.get(); }
    ALLEGRO_FONT* font() const;
    // The font as config.ini names it, for messages: "font 'a.ttf' at size 9".
    const std::string& fontName() const { return fontName_; }

  private:
    struct ConfigClose {
        void operator()(ALLEGRO_CONFIG* c) const { al_destroy_config(c); }
    };
    // There from construction for the game's Sound and Music; started last by init, stopped
    // first.
    Audio audio_;
    // Made in this order, released in the reverse: the font belongs to the display, and both
    // to the library.
    std::unique_ptr<ALLEGRO_CONFIG, ConfigClose> config_;
    std::unique_ptr<Library> library_;
    std::unique_ptr<Window> window_;
    // The font with the bytes of its file, which it reads as it draws.
    std::unique_ptr<LoadedFont> font_;
    std::string fontName_;
};

}  // namespace tolvar
