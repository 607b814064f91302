#pragma once

#include <string>
#include <vector>

namespace tolvar {

class Music;
class Sound;

// The game's sound. The game's base class holds one from its construction, so a game's Sound
// and Music members can be made with it, and starts it once the window exists: start()
// installs the library's audio and its codecs (WAV, Ogg Vorbis, MP3), opens the platform's
// driver and a default mixer with samples reserved, and logs one line:
//   "audio: pulseaudio, 44100 Hz, 16 samples reserved"
// or, where there is no device (no sound server, no card, none that opens), the one line
//   "no sound: neither pulseaudio nor alsa opens a device; the game runs silent"
// and the game runs the same: Sound and Music still load and check their files, and play
// does nothing. Nothing here waits for a device or ends the game.
//
// Ownership: every Sound and Music is made with the Audio it plays through, which must
// outlive it. A game's Sound and Music members are released before the base class's Audio,
// since a derived class's members die first. One still alive when the Audio stops loses its
// library handles then (streams first, then samples), plays nothing afterwards, and loads
// again once the Audio has started again.
class Audio {
  public:
    Audio() = default;
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;
    Audio(Audio&&) = delete;
    Audio& operator=(Audio&&) = delete;

    // `samples`: how many Sound plays can sound at once. Stops first what an earlier start
    // started.
    void start(int samples = 16);
    // Releases every Sound's and Music's library handles, then the library's audio.
    void stop();

    // A device plays what the game plays.
    bool on() const { return on_; }
    // The driver that opened ("pulseaudio", "alsa", "directsound", "sdl"), empty when off.
    const std::string& driver() const { return driver_; }
    // The codecs are in: Sound and Music can load, sound or none.
    bool codecs() const { return codecs_; }

    // Once a pass, from the game's loop: feeds the Music that the pass feeds (the browser's,
    // where the library's feeder thread cannot run). Elsewhere a thread of the library feeds
    // them and this does nothing.
    void pass();

  private:
    friend class Music;
    friend class Sound;
    void add(Music* m);
    void remove(Music* m);
    void add(Sound* s);
    void remove(Sound* s);

    bool on_ = false;
    bool codecs_ = false;
    bool installed_ = false;
    std::string driver_;
    std::vector<Music*> music_;
    std::vector<Sound*> sounds_;
};

}  // namespace tolvar
