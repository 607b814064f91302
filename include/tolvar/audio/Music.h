#pragma once

#include <cstddef>
#include <string>

struct ALLEGRO_AUDIO_STREAM;
struct ALLEGRO_SAMPLE;

namespace tolvar {

class Audio;

// A piece of music streamed from its file (WAV, Ogg Vorbis, MP3) to the Audio's mixer, once
// or looping. The game's code is the same on every platform: on the desktop a thread of the
// library decodes the file as it plays; in the browser, where that thread cannot run, the
// file is decoded whole at load and the Audio's pass() feeds it. The Audio must outlive it
// (see Audio.h). Loads and checks its file with or without a device.
//
//   tolvar::Music theme(audio);
//   const std::string error = theme.load("assets/theme.ogg", true);
//   if (!error.empty()) { tolvar::log(error); return 1; }
//   theme.play();
class Music {
  public:
    // How the stream is fed: as the platform does it, or by the Audio's pass() on any
    // platform (the browser's way, which a desktop game can try too).
    enum class Feed { platform, pass };

    explicit Music(Audio& audio, Feed feed = Feed::platform);
    ~Music();
    Music(const Music&) = delete;
    Music& operator=(const Music&) = delete;
    Music(Music&&) = delete;
    Music& operator=(Music&&) = delete;

    // Empty on success, else one line naming the path and what is wrong with it. Loaded, the
    // music is stopped at its start; a second load replaces the first.
    std::string load(const std::string& path, bool loop);
    bool loaded() const { return stream_ != nullptr; }

    // Plays from where it stands (the start, after load or stop); nothing when the audio is
    // off or nothing is loaded.
    void play();
    // Stops and goes back to the start.
    void stop();
    // Playing and not yet at the end of a piece played once.
    bool playing() const;
    void setGain(float gain);

    // The library's stream, for its own calls (gain, pan, speed). In the pass-fed way it is
    // a stream that the pass fills: seeking it or changing its play mode does nothing there.
    ALLEGRO_AUDIO_STREAM* stream() const { return stream_; }
    Feed feed() const { return feed_; }

  private:
    friend class Audio;
    void release();
    void feedFragments();  // the pass-fed way: fills every fragment the stream has given back

    Audio* audio_;
    Feed feed_;
    ALLEGRO_AUDIO_STREAM* stream_ = nullptr;
    ALLEGRO_SAMPLE* whole_ = nullptr;  // the pass-fed way's decoded piece
    bool loop_ = false;
    bool playing_ = false;  // the pass-fed way's state; the library keeps the other's
    std::size_t position_ = 0;
};

}  // namespace tolvar
